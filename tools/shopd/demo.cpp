/*
 * Builds the demo shop's content and writes it into a store. seedDemo first runs bookmake once on
 * each sample source. For every entry of kBooks it then draws a JPEG cover with drawCover, and for
 * books with a sample it packs its own copy of the built sample with lha through packBook, under a
 * per-book registry key. Only after every cover and archive exists does it add rubrics,
 * publishers, series, covers, books and variants to the store. Work files live under
 * folder/demo-build; the staging folder is removed at the end, while the built samples and
 * archives stay.
 */
#include "demo.h"

#include <QBuffer>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace shopd {
namespace {

// One catalogue row: rubric, publisher and series are ids that seedDemo adds to the store, and
// series 0 is used where no series is added; price and demoVariant matter only when sample is set.
struct DemoBook {
    int id;
    const char *title, *author, *developer, *date, *info;
    int rubric, publisher, series;
    const char* sample; // "book", "pagefile", or nullptr: no variant yet
    int price;
    bool demoVariant;
};

// Fictional books; the two sample sources stand in for their contents.
const DemoBook kBooks[] = {
    {1, "Небо над нами", "Орлова А. В.", "Студия «Меридиан»", "2024",
     "Краткое введение в астрономию: небесная сфера, Солнечная система, звёзды и галактики.", 2, 1,
     1, "book", 180, true},
    {2, "Путеводитель наблюдателя", "Орлова А. В.", "Студия «Меридиан»", "2024",
     "Что и когда смотреть на небе весной и летом; советы начинающему наблюдателю.", 2, 1, 3,
     "pagefile", 120, false},
    {3, "Звёздные карты", "Белов Н. С.", "Лаборатория «Вектор»", "2023",
     "Атлас созвездий с пояснениями для любителей астрономии.", 2, 2, 3, "pagefile", 150, true},
    {4, "Механика для школьников", "Кузнецова Е. П.", "Лаборатория «Вектор»", "2022",
     "Законы Ньютона, работа и энергия, колебания — с задачами и решениями.", 3, 2, 1, "book", 200,
     false},
    {5, "Оптика и свет", "Кузнецова Е. П.", "Студия «Меридиан»", "2023",
     "Отражение и преломление, линзы, телескоп и микроскоп.", 3, 3, 2, "book", 210, true},
    {6, "Реки и озёра", "Соколов Д. И.", "Студия «Атлас»", "2021",
     "Физическая география внутренних вод: от истока до устья.", 4, 3, 1, "pagefile", 90, false},
    {7, "Климат Земли", "Соколов Д. И.", "Студия «Атлас»", "2022",
     "Как устроены климатические пояса и почему меняется погода.", 4, 1, 2, "book", 160, false},
    {8, "Русская поэзия XIX века", "Морозова Т. А.", "Студия «Слово»", "2020",
     "Хрестоматия с комментариями и вопросами для самопроверки.", 6, 2, 1, "book", 140, true},
    {9, "Древний мир", "Васильев К. Р.", "Студия «Слово»", "2021",
     "История древних цивилизаций: Египет, Греция, Рим.", 7, 3, 2, "pagefile", 170, false},
    {10, "Словарь астронома", "Белов Н. С.", "Лаборатория «Вектор»", "2024",
     "Термины астрономии от «афелия» до «зенита» с иллюстрациями.", 8, 1, 0, "pagefile", 60, false},
    {11, "Справочник по физике", "Кузнецова Е. П.", "Лаборатория «Вектор»", "2023",
     "Формулы, величины и единицы школьного курса физики.", 8, 2, 0, "book", 110, false},
    {12, "Планеты-гиганты", "Орлова А. В.", "Студия «Меридиан»", "2025",
     "Готовится к выпуску: Юпитер, Сатурн, Уран и Нептун.", 2, 1, 2, nullptr, 0, false},
};

// Wraps s in single quotes for a POSIX shell; each embedded quote closes the quoted run, adds an
// escaped quote and reopens it, so it's becomes 'it'\''s'.
std::string shellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// std::system returns nonzero when the shell or the tool fails or cannot start; the thrown message
// carries the whole command line, so the failing step can be seen.
void runTool(const std::string& command, const std::string& what) {
    if (std::system(command.c_str()) != 0) throw std::runtime_error(what + " failed: " + command);
}

// Binary mode keeps archive bytes and CRLF line ends unchanged.
std::string readAll(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    if (!f) throw std::runtime_error("cannot read " + p.string());
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The book's own registry key, so that installing two demo books keeps them apart.
void setRegKey(const fs::path& ini, const std::string& key) {
    std::string text = readAll(ini), out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Every line starting with "RegKey=" is replaced; a trailing carriage return is kept so a
        // CRLF file stays CRLF, and since every line is written back with "\n" the file always
        // ends with a newline.
        if (line.rfind("RegKey=", 0) == 0)
            line = "RegKey=" + key + (line.back() == '\r' ? "\r" : "");
        out += line + "\n";
    }
    // Truncating rewrites the file in place; packBook passes the staged copy, so the built sample
    // is never altered.
    std::ofstream(ini, std::ios::binary | std::ios::trunc) << out;
}

// Packs a built book folder the way the reader's installer expands it: paths inside the
// archive relative to the book folder.
std::string packBook(const fs::path& built, const fs::path& stage, const fs::path& archive,
                     const std::string& regKey) {
    // The same stage folder serves every book, so it is cleared first to drop the previous book's
    // files.
    fs::remove_all(stage);
    fs::copy(built, stage, fs::copy_options::recursive);
    // Only the copy gets the key, which keeps the built folder reusable for the next book.
    setRegKey(stage / "ebook.ini", regKey);
    std::string entries;
    // Only names relative to the stage are listed, and the command changes into the stage first,
    // so paths stored in the archive start below the book folder.
    for (const auto& e : fs::directory_iterator(stage))
        entries += " " + shellQuote(e.path().filename().string());
    // Removes an archive left by an earlier run, so lha starts a new one rather than adding to the
    // old one.
    fs::remove(archive);
    runTool("cd " + shellQuote(stage.string()) + " && lha a " + shellQuote(archive.string()) +
                entries + " >/dev/null 2>&1",
            "packing with lha");
    // Returns the archive's bytes; the .lzh file itself stays in the work folder.
    return readAll(archive);
}

} // namespace

// Paints a 90×124 cover: a vertical gradient from a lighter to a darker shade of hue, two
// translucent circles, a dark spine strip on the left, the title wrapped in a 74×60 box and the
// author on one line near the bottom. It then encodes JPEG at quality 85 into memory; hue goes to
// QColor::fromHsv, so 0–359 is its range.
std::string drawCover(const std::string& titleUtf8, const std::string& authorUtf8, int hue) {
    QImage img(90, 124, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, img.height());
    g.setColorAt(0, QColor::fromHsv(hue, 160, 200));
    g.setColorAt(1, QColor::fromHsv(hue, 220, 90));
    p.fillRect(img.rect(), g);
    p.setPen(QPen(QColor(255, 255, 255, 120), 1));
    p.setBrush(QColor(255, 255, 255, 40));
    p.drawEllipse(QPointF(68, 100), 30, 30);
    p.drawEllipse(QPointF(20, 18), 8, 8);
    p.fillRect(QRect(0, 0, 6, img.height()), QColor(0, 0, 0, 70)); // spine
    p.setPen(Qt::white);
    // Text drawing needs the font database of a QGuiApplication; seedDemo creates one when the
    // process has none.
    QFont f("Liberation Sans", 8, QFont::Bold);
    p.setFont(f);
    p.drawText(QRect(10, 28, 74, 60), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QString::fromUtf8(titleUtf8.c_str()));
    f.setPointSize(6);
    f.setBold(false);
    p.setFont(f);
    p.drawText(QRect(10, 104, 74, 16), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(authorUtf8.c_str()));
    p.end();
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    if (!img.save(&buf, "JPEG", 85)) throw std::runtime_error("cannot write a JPEG cover");
    // Copied with an explicit size because JPEG data holds zero bytes.
    return std::string(bytes.constData(), size_t(bytes.size()));
}

void seedDemo(Store& store, const fs::path& folder, const DemoTools& tools) {
    // Made absolute because packBook runs lha after changing into the stage, where a relative
    // archive path would resolve inside the stage.
    const fs::path work = fs::absolute(folder / "demo-build");
    fs::create_directories(work);

    // Each sample is built once; every book made from it gets a copy with its own key.
    std::map<std::string, fs::path> built;
    // Each sample must contain bookmake.txt; its output folder is wiped before the build, so no
    // stale files remain.
    for (const char* sample : {"book", "pagefile"}) {
        fs::path src = tools.samples / sample, out = work / "built" / sample;
        if (!fs::exists(src / "bookmake.txt"))
            throw std::runtime_error("sample sources not found: " + src.string());
        fs::remove_all(out);
        runTool(shellQuote(tools.bookmake.string()) + " build " + shellQuote(src.string()) + " " +
                    shellQuote(out.string()) + " >/dev/null",
                "bookmake");
        built[sample] = out;
    }

    // Text on the covers needs a font database, which lives in a GUI application; none is shown.
    std::unique_ptr<QGuiApplication> app;
    // An application is made only when none exists. argc and argv are static because
    // QGuiApplication keeps references to them for as long as it lives.
    if (!QGuiApplication::instance()) {
        static int argc = 1;
        static char arg0[] = "shopd";
        static char* argv[] = {arg0, nullptr};
        // The offscreen platform lets covers be drawn with no display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // When no runtime directory is set, one is made under the work folder with owner-only
        // permissions (0700).
        if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
            fs::create_directories(work / "runtime");
            fs::permissions(work / "runtime", fs::perms::owner_all);
            qputenv("XDG_RUNTIME_DIR", (work / "runtime").string().c_str());
        }
        // The unique_ptr destroys this application when seedDemo returns, after every cover has
        // been drawn.
        app = std::make_unique<QGuiApplication>(argc, argv);
    }

    // Everything slow or fallible is made first, so a failure leaves the store empty.
    struct Made {
        std::string cover, archive;
    };
    std::map<int, Made> made;
    for (const DemoBook& b : kBooks) {
        Made& m = made[b.id];
        // The hue spreads books around the colour wheel: book 1 gets 47, book 12 gets 564 % 360 =
        // 204.
        m.cover = drawCover(b.title, b.author, (b.id * 47) % 360);
        // A book without a sample still gets a cover but no archive, and later no variants.
        if (!b.sample) continue;
        // The key joins the sample and the id, e.g. book 3 from "pagefile" gets
        // "talmaran_guide_3", so no two books share one.
        std::string key =
            std::string(b.sample == std::string("book") ? "talmaran_sky" : "talmaran_guide") + "_" +
            std::to_string(b.id);
        m.archive =
            packBook(built[b.sample], work / "stage", work / (std::to_string(b.id) + ".lzh"), key);
    }

    // Columns are id, parent id (0 for a top-level rubric), a flag passed on as it is, and the
    // name; the numbers are converted with atoi.
    const char* rubrics[][4] = {
        // id, parent, flag, name
        {"1", "0", "1", "Естественные науки"},
        {"2", "1", "1", "Астрономия"},
        {"3", "1", "1", "Физика"},
        {"4", "1", "1", "География"},
        {"5", "0", "1", "Гуманитарные науки"},
        {"6", "5", "1", "Литература"},
        {"7", "5", "1", "История"},
        {"8", "0", "1", "Справочники"},
        {"9", "0", "0", "Архив"},
        {"10", "9", "0", "Старые издания"},
    };
    // pos numbers the rubrics 1 to 10 in table order.
    int pos = 0;
    for (auto& r : rubrics)
        store.addRubric(std::atoi(r[0]), std::atoi(r[1]), std::atoi(r[2]), r[3], ++pos);
    store.addPublisher(1, "Северное издательство");
    store.addPublisher(2, "Учебная книга");
    store.addPublisher(3, "Дом науки");
    store.addSeries(1, "Школьная библиотека");
    store.addSeries(2, "Научно-популярная серия");
    store.addSeries(3, "Для наблюдателей");
    for (const DemoBook& b : kBooks) {
        // made already has an entry for every book id, so this lookup never adds an empty one.
        const Made& m = made[b.id];
        // The cover is stored as "<id>.jpg" and the book refers to it by that name.
        std::string cover = std::to_string(b.id) + ".jpg";
        store.addCover(cover, m.cover);
        store.addBook({b.id,
                       b.title,
                       b.date,
                       cover,
                       b.author,
                       b.developer,
                       b.info,
                       "book" + std::to_string(b.id) + ".htm",
                       b.publisher,
                       b.series,
                       {b.rubric}});
        if (!b.sample) continue;
        // The paid variant's id is id*10 and the free demo variant's is id*10+1: book 5 gets
        // variant 50 priced 210 and variant 51 priced 0, both with the same archive.
        store.addVariant({b.id * 10, b.id, "", b.price, m.archive, 3});
        if (b.demoVariant) store.addVariant({b.id * 10 + 1, b.id, "Демо-версия", 0, m.archive, 5});
    }
    // Only the stage is removed; built samples and .lzh files stay in demo-build.
    fs::remove_all(work / "stage");
}

} // namespace shopd
