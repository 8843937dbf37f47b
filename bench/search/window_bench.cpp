// The word search as the user meets it, on an installed book: from pressing "Поиск" in the query
// dialog to the results page painted in the results window (query, page writer with extracts,
// viewer load), and opening the first result (highlight, assemble, show at the first hit). Also
// the longest gap between paints of the main window's page during a search.
// Usage: search_window_bench OUT [query ...]   (OUT holds the installed book as OUT/book, as
// scripts/corpus.sh and bench/search/make_big_book.sh make it; queries in UTF-8)
#include "app/Main.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"
#include "platform/viewer.h"
#include "search/Fndrez.h"
#include "search/Srcword.h"
#include "search/evaluate.h"
#include "search/query.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void report(const char* what, std::vector<double> v, const char* goal) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    std::printf("%s: median %.1f ms, slowest %.1f ms over %zu (%s)\n", what, v[v.size() / 2],
                v.back(), v.size(), goal);
}

// Paint times of a widget.
class PaintClock : public QObject {
  public:
    std::vector<Clock::time_point> paints;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) paints.push_back(Clock::now());
        return false;
    }
};

const char* const kQueries[] = {
    "изображение",
    "слой",
    "цвет",
    "инструмент",
    "фильтр",
    "выделение",
    "кисть",
    "контур",
    "канал",
    "градиент",
    "палитра",
    "прозрачность",
    "размер изображения",
    "новый слой",
    "режим слоя",
    "цвет переднего плана",
    "сохранить файл",
    "параметры инструмента",
    "маска слоя",
    "удерживая нажатой клавишу",
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: search_window_bench OUT [query ...]\n");
        return 2;
    }
    const std::filesystem::path out = std::filesystem::absolute(argv[1]);
    QTemporaryDir scratch;
    setenv("EBOOK_REGISTRY_DIR", (scratch.path().toStdString() + "/registry").c_str(), 1);
    setenv("EBOOK_DRIVE_ROOT", (scratch.path().toStdString() + "/drive").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    // The big book leaves its pictures out: the reader's missing-picture boxes are answered and
    // counted.
    static int boxes = 0;
    setMessageHook([](const MessageRecord&) { return ++boxes, int(IDOK); });

    // The book's key with a user folder of the benchmark's own, so the book stays as it was.
    const std::string book = readerPath((out / "book").string(), true);
    const std::string regKey = TIniFile(book + "ebook.ini").ReadString("Description", "RegKey", "");
    const std::string user = readerPath(scratch.path().toStdString() + "/user", true);
    QDir().mkpath(scratch.path() + "/user");
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (regKey.empty() || !reg.OpenKey("SOFTWARE\\talmaran\\" + regKey, true)) {
        std::fprintf(stderr, "search_window_bench: no book in %s\n", (out / "book").c_str());
        return 2;
    }
    reg.WriteString("BasePath", book + "base\\");
    reg.WriteString("IndexFile", "1.htm");
    reg.WriteString("PagesPath", book);
    reg.WriteString("UserPath", user);
    reg.WriteString("RootPath", book);

    QDir::setCurrent(QString::fromStdString(out.string()));
    TForm1 form;
    form.resize(1000, 700);
    form.show();
    QCoreApplication::processEvents();

    std::vector<std::string> queries;
    for (int i = 2; i < argc; ++i)
        queries.push_back(argv[i]);
    if (queries.empty()) queries.assign(std::begin(kQueries), std::end(kQueries));

    PaintClock paints;
    form.Viewer->viewport()->installEventFilter(&paints);
    QTimer repaintMain; // the main page is asked to repaint all the time, as a moving window would
    QObject::connect(&repaintMain, &QTimer::timeout, [&] { form.Viewer->viewport()->update(); });
    repaintMain.start(16);

    std::vector<double> searches, opens, gaps, evaluations, writes, loads;
    size_t documents = 0, pageBytes = 0, largestPage = 0;
    auto search = [&](const std::string& query, bool timed) {
        Clock::time_point start;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TFindWord*>(QApplication::activeModalWidget());
            if (!d) return;
            d->Data->setEditText(QString::fromStdString(query));
            d->Ann->setChecked(true);
            start = Clock::now();
            d->Button1->click();
        });
        paints.paints.clear();
        WordSearchCommand();
        if (!SrcRez()) return;
        SrcRez()->Viewer->viewport()->repaint();
        const Clock::time_point shown = Clock::now();
        if (!timed) return;
        searches.push_back(ms(shown - start));
        Clock::time_point last = start;
        double gap = 0;
        for (Clock::time_point p : paints.paints)
            if (p > start) gap = std::max(gap, ms(p - last)), last = p;
        gaps.push_back(std::max(gap, ms(shown - last)));

        // Where the time goes: the query alone, the page writer with the viewer, the viewer alone.
        HighlightInputs hits;
        for (const QueryTerm& t : lemmatizeQuery(utf8ToCp1251(query)))
            hits.lemmas.push_back(t.number);
        Clock::time_point t = Clock::now();
        const QueryOutcome outcome = evaluateQuery(hits.lemmas, form.BasePath() + "index");
        evaluations.push_back(ms(Clock::now() - t));
        t = Clock::now();
        ShowResults(outcome.documents, hits);
        SrcRez()->Viewer->viewport()->repaint();
        writes.push_back(ms(Clock::now() - t));
        t = Clock::now();
        SrcRez()->Viewer->loadFile(user + "search1.htm");
        SrcRez()->Viewer->viewport()->repaint();
        loads.push_back(ms(Clock::now() - t));

        std::string page;
        readFile(user + "search1.htm", page);
        const size_t at = page.find("<a href=\"");
        for (size_t p = page.find("<p><a href="); p != std::string::npos;
             p = page.find("<p><a href=", p + 1))
            ++documents;
        if (at == std::string::npos) return;
        const size_t from = at + 9, to = page.find('"', from);
        const std::string href = page.substr(from, to - from);
        const Clock::time_point open = Clock::now();
        emit SrcRez()->Viewer->hotSpotClicked(QByteArray::fromStdString(href));
        form.Viewer->viewport()->repaint();
        opens.push_back(ms(Clock::now() - open));
        std::string shownPage;
        readFile(user + "tmp.htm", shownPage);
        pageBytes += shownPage.size();
        largestPage = std::max(largestPage, shownPage.size());
    };

    search(queries.front(), false); // the morphology dictionary and the index files come in
    for (int round = 0; round < 3; ++round)
        for (const std::string& q : queries)
            search(q, true);

    std::printf("book %s, %zu queries x 3, extracts on\n", (out / "book").c_str(), queries.size());
    report("Поиск to results page shown", searches,
           "goal: median under 100 ms, slowest under 300 ms");
    report("  of which the query evaluation", evaluations, "");
    report("  of which the page writer and the results viewer", writes, "");
    report("  of which the results viewer alone", loads, "");
    report("opening the first result at word1", opens, "goal: under 50 ms for a 200 KB page");
    report("longest gap between main-window paints during a search", gaps, "");
    if (!opens.empty())
        std::printf("opened pages: %.0f KB on average, largest %.0f KB; %zu result lines written\n",
                    double(pageBytes) / double(opens.size()) / 1024, double(largestPage) / 1024,
                    documents);
    if (boxes > 0) std::printf("message boxes answered: %d (missing pictures)\n", boxes);
    return 0;
}
