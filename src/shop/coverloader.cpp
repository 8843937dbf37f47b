/*
 * Fetches cover pictures on one worker thread and keeps them in memory. cover() answers from
 * m_covers, or queues a job carrying the proxy and authorization copied from the shop's
 * connection. run() takes jobs under m_mutex, reads the disk cache or downloads, and posts each
 * result back to the loader's own thread. There deliver() stores the result and emits arrived. The
 * destructor sets m_stop, wakes the worker and joins it.
 */
#include "shop/coverloader.h"

#include "platform/http.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "shop/Scrpsw.h"
#include "shop/shopexchange.h"
#include "shop/shopstate.h"

#include <QDir>
#include <filesystem>

CoverLoader::CoverLoader(QObject* parent) : QObject(parent) {}

CoverLoader::~CoverLoader() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The flag is set under the lock so the worker's wait predicate sees it once notified.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

const QImage* CoverLoader::cover(const std::string& name) {
    if (auto it = m_covers.find(name); it != m_covers.end()) return &it->second;
    if (name.empty()) return &(m_covers[name] = QImage()); // no name: no cover to fetch
    // m_asked keeps a name from being queued twice while its job is pending; the caller gets
    // nullptr until arrived fires.
    if (!m_asked.insert(name).second) return nullptr;

    Job job;
    job.name = name;
    job.url = shopUrl("biblio/loadimg.php?filename=" + shopEncode(name));
    // The cache lies in the current folder as it is now; a name that would lead out of it is
    // fetched but never cached.
    QDir().mkpath(QStringLiteral("imgtmp"));
    const std::string cached = confinedPath("imgtmp", "imgtmp\\" + name);
    std::error_code ec;
    if (!cached.empty()) job.cache = std::filesystem::absolute(nativePath(cached), ec).string();
    // The connection settings are copied into the job here, so the worker does not read the shop's
    // state.
    const T_HTTP& http = Shop().Http1;
    job.proxy = http.Proxy;
    job.authorization = http.Authorization;
    job.host = http.Reference;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    // The worker starts with the first job and serves every later one.
    if (!m_thread.joinable()) m_thread = std::thread([this] { run(); });
    m_wake.notify_one();
    return nullptr;
}

void CoverLoader::run() {
    T_HTTP http;
    http.ConnectTimeout = kTimeoutSeconds / 2;
    http.TransferTimeout = kTimeoutSeconds / 2;
    http.TotalTimeout = kTimeoutSeconds;
    // Lets a request in progress end when the loader is being destroyed.
    http.Cancelled = [this] {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_stop;
    };
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            // On stop the loop ends even with jobs still queued.
            if (m_stop) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        Result r;
        r.name = job.name;
        r.url = job.url;
        std::string bytes;
        // A readable cache file is used without a request; a missing or unreadable one leads to a
        // download.
        if (job.cache.empty() || !readNativeFile(job.cache, bytes)) {
            http.Proxy = job.proxy;
            http.Authorization = job.authorization;
            http.Reference = job.host;
            ShopAnswer a = shopExchange(http, job.url);
            if (a.status == ShopStatus::Ok && !a.payload.empty()) {
                bytes = std::move(a.payload);
                // Only an Ok, non-empty answer is written to the cache.
                if (!job.cache.empty()) writeNativeFileAtomic(job.cache, bytes);
            } else {
                r.failed = true;
                r.error = a.status == ShopStatus::Failed     ? a.error
                          : a.status == ShopStatus::NoMarker ? "the answer has no BIN="
                                                             : "the answer is empty";
            }
        }
        // Bytes that do not decode leave a null image, with failed still false.
        if (!bytes.empty())
            r.image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), int(bytes.size()));
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // A stop seen here ends the loop without posting the result.
            if (m_stop) return;
        }
        // deliver runs queued on the thread the loader belongs to, so the worker never touches
        // m_covers.
        QMetaObject::invokeMethod(this, [this, r] { deliver(r); }, Qt::QueuedConnection);
    }
}

void CoverLoader::deliver(const Result& r) {
    // A failed fetch stores an empty image too, so cover() later returns it instead of fetching
    // again.
    m_covers[r.name] = r.image;
    if (r.failed)
        appendErrorLine(errorLogPath(ShopFolder()),
                        w1251("Обложка не получена \"") + maskUrl(r.url) + "\": " + r.error);
    emit arrived(QString::fromStdString(r.name));
}
