// Covers are decoration: a window asks for them and draws its placeholder until they arrive. A
// thread of the window's own fetches them one after another through a client of its own (never
// the shop request, so the window never waits and no box is ever shown), from the cover cache
// "imgtmp" when it holds one, else from the shop with a short time-out (and then into the cache).
// Each cover is asked for at most once per window; a failed one is one line in "error.txt".
#pragma once

#include <QImage>
#include <QObject>

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

class CoverLoader : public QObject {
    Q_OBJECT
  public:
    // Seconds a cover may take from the shop, whole.
    static constexpr int kTimeoutSeconds = 10;

    explicit CoverLoader(QObject* parent = nullptr);
    ~CoverLoader() override; // stops the fetch under way at once

    // The picture of a cover when it has arrived (a null image: none to draw); nullptr while it
    // is on its way. The first call for a name starts its fetch.
    const QImage* cover(const std::string& name);

  signals:
    void arrived(const QString& name);

  private:
    struct Job {
        std::string name;
        std::string url;    // loadimg.php on the shop server
        std::string cache;  // native path in the cache, empty when the name may not be cached
        std::string proxy, authorization, host;
    };
    struct Result {
        std::string name, url, error;
        QImage image;
        bool failed = false;
    };
    void run();
    void deliver(const Result& r);

    std::map<std::string, QImage> m_covers;
    std::set<std::string> m_asked;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    bool m_stop = false;
    std::thread m_thread;
};
