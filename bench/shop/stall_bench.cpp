// How the window behaves while a shop server stalls: a request to a server that accepts and never
// answers (the wait box appears, "Отмена" is pressed after 3 s), and a book list whose covers
// never arrive. Printed per run: the longest gap between repaints of a window that asks to be
// repainted every 16 ms, the delay of input events posted every 20 ms (until they are
// dispatched: to the wait box, or dropped for the busy windows), when the box appeared, and the
// time from the "Отмена" click to the request's return.
//   stall_bench [folder] [runs]
#include "miniserver.h"
#include "shop/Scrpsw.h"
#include "shop/Srclistprod.h"
#include "shop/shopstate.h"
#include "support/benchenv.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

QElapsedTimer g_clock;
std::map<const QEvent*, qint64> g_posted; // probe events on their way, with their post time
std::vector<qint64> g_latency;

// Sees every event before any filter, so a probe counts as answered when it is dispatched,
// whether the wait box takes it or the busy window drops it.
class Probing : public QApplication {
  public:
    using QApplication::QApplication;
    bool notify(QObject* o, QEvent* e) override {
        if (auto it = g_posted.find(e); it != g_posted.end()) {
            g_latency.push_back(g_clock.elapsed() - it->second);
            g_posted.erase(it);
        }
        return QApplication::notify(o, e);
    }
};

class Canvas : public QWidget {
  public:
    std::vector<qint64> paints;

  protected:
    void paintEvent(QPaintEvent*) override { paints.push_back(g_clock.elapsed()); }
};

struct Figures {
    qint64 longestGap = 0, inputMax = 0, inputMedian = 0;
    size_t probes = 0;
};

Figures measure(Canvas& canvas, qint64 from, qint64 to) {
    Figures f;
    qint64 last = from;
    for (qint64 t : canvas.paints)
        if (t >= from && t <= to) {
            f.longestGap = std::max(f.longestGap, t - last);
            last = t;
        }
    f.longestGap = std::max(f.longestGap, to - last);
    std::vector<qint64> l = g_latency;
    f.probes = l.size();
    if (!l.empty()) {
        std::sort(l.begin(), l.end());
        f.inputMax = l.back();
        f.inputMedian = l[l.size() / 2];
    }
    return f;
}

QWidget* waitBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(kWaitBoxName) && w->isVisible()) return w;
    return nullptr;
}

void postProbe(QWidget* target) {
    auto* e = new QKeyEvent(QEvent::KeyPress, Qt::Key_F35, Qt::NoModifier);
    g_posted[e] = g_clock.elapsed();
    QCoreApplication::postEvent(target, e);
}

void click(QWidget* button) {
    const QPointF at = QRectF(button->rect()).center();
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
        QCoreApplication::postEvent(
            button, new QMouseEvent(t, at, button->mapToGlobal(at), Qt::LeftButton,
                                    t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                    Qt::NoModifier));
}

} // namespace

int main(int argc, char** argv) {
    const auto root = setUpBenchEnvironment(argc, argv, "stall-bench");
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    Probing app(argc, argv);
    QDir::setCurrent(QString::fromStdString(root.string()));
    g_clock.start();

    MiniServer silent([](const std::string&) { return MiniServer::stall(); });
    Shop().hosts.shop = silent.base();
    Shop().settingsLoaded = Shop().signedIn = true;

    Canvas canvas;
    canvas.resize(400, 300);
    canvas.show();
    QTimer repaint;
    QObject::connect(&repaint, &QTimer::timeout, &canvas, qOverload<>(&QWidget::update));
    repaint.start(16);
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
        QWidget* box = waitBox();
        postProbe(box ? box : &canvas);
    });
    probe.start(20);

    std::printf("request to a server that never answers, \"Отмена\" after 3 s:\n");
    for (int run = 0; run < runs; ++run) {
        g_latency.clear();
        g_posted.clear();
        qint64 boxAt = -1, clickAt = -1;
        const qint64 start = g_clock.elapsed();
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QWidget* box = waitBox();
            if (box && boxAt < 0) boxAt = g_clock.elapsed() - start;
            if (box && clickAt < 0 && g_clock.elapsed() - start >= 3000) {
                clickAt = g_clock.elapsed();
                click(box->findChild<QPushButton*>(QStringLiteral("Cancel")));
            }
        });
        driver.start(5);
        std::optional<std::string> payload;
        const int32_t n = ShopRequest(shopUrl("biblio/getrubs.php"), payload);
        const qint64 back = g_clock.elapsed();
        driver.stop();
        const Figures f = measure(canvas, start, back);
        std::printf("  run %d: result %d, box after %lld ms, longest repaint gap %lld ms, input "
                    "latency max %lld ms / median %lld ms (%zu events), Отмена to control back "
                    "%lld ms\n",
                    run + 1, n, boxAt, f.longestGap, f.inputMax, f.inputMedian, f.probes,
                    clickAt < 0 ? -1 : back - clickAt);
    }

    std::printf("book list of 40 books whose covers never arrive, 3 s:\n");
    {
        std::string payload{char(40), 0};
        for (int i = 0; i < 40; ++i) {
            const std::string id = std::to_string(i + 1);
            payload += id + std::string(1, '\0') + "Title " + id + std::string(1, '\0') + "2024" +
                       std::string(1, '\0') + "c" + id + ".jpg" + std::string(1, '\0') + "A" +
                       std::string(1, '\0') + "D" + std::string(1, '\0');
        }
        TSpisProd list(nullptr, payload);
        list.resize(700, 600);
        list.show();
        g_latency.clear();
        g_posted.clear();
        const qint64 start = g_clock.elapsed();
        QTimer scroll; // the user scrolls through the list meanwhile
        QObject::connect(&scroll, &QTimer::timeout, [&] {
            list.List->setCurrentRow((list.List->currentRow() + 1) % list.List->count());
        });
        scroll.start(100);
        while (g_clock.elapsed() - start < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        const Figures f = measure(canvas, start, g_clock.elapsed());
        std::printf("  longest repaint gap %lld ms, input latency max %lld ms / median %lld ms "
                    "(%zu events)\n",
                    f.longestGap, f.inputMax, f.inputMedian, f.probes);
    }
    if (argc <= 1) std::filesystem::remove_all(root); // a temporary folder of its own
    return 0;
}
