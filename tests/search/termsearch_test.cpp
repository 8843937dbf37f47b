// The term search from the main window on the sample books built by bookmake: ticks combined with
// "И"/"ИЛИ" and their live counts, type-ahead, the results page and its highlighted pages, and a
// damaged or vanished dictionary.
#include "searchbooks.h"
#include "app/Main.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/viewer.h"
#include "search/Findvid.h"
#include "search/Fndrez.h"
#include "search/SearchCommands.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEventLoop>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace {

// Positions of some terms in the sample book's dictionary, with their documents.
constexpr int kGalaxy = 3;     // ГАЛАКТИКА: 1 22 23 24 31
// Rows in the term list and the documents each term names. The live counts in the tests follow
// from these sets.
constexpr int kZodiac = 9;     // ЗОДИАК: 31
constexpr int kMilkyWay = 12;  // МЛЕЧНЫЙ ПУТЬ: 4 22 31
constexpr int kTelescope = 26; // ТЕЛЕСКОП: 1 5 11 13 22 26 27 31

// Packs an int32 as its four bytes in machine order, to write gloss.dat and gloss.ind records byte
// by byte.
std::string i32(int32_t v) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

// Each test gets its own temporary folder and main window, so the files a search writes cannot
// leak between tests.
class TermSearch : public ::testing::Test {
  protected:
    // Each test passes its own regKey, keeping their saved settings apart.
    void open(const std::string& book, const char* regKey) {
        form = startSearching(book, dir, regKey);
    }
    // Runs the command; use drives the dialog while it is up and closes it.
    void run(const std::function<void(TFindVid&)>& use) {
        bool reached = false;
        // trigger blocks inside the dialog's modal loop, and the zero-delay timer runs only once
        // that loop is spinning. reached stays false if no TFindVid is the active modal widget,
        // and the ASSERT below catches that.
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TFindVid*>(QApplication::activeModalWidget());
            reached = d != nullptr;
            if (!d) return;
            use(*d);
            // Closes the dialog only if use left it open, so trigger can return.
            if (d->isVisible()) d->reject();
        });
        form->MenuTermSearch->trigger();
        ASSERT_TRUE(reached);
        // Lets the work queued after the dialog closes finish before the test looks at files or
        // windows.
        settle();
    }
    std::string readUser(const char* name) const {
        std::string bytes;
        readFile(form->UserPath() + name, bytes);
        return bytes;
    }
    // The hrefs of the results page in page order.
    std::vector<std::string> resultLinks() const {
        const std::string page = readUser("search1.htm");
        std::vector<std::string> links;
        // Captures the text between the quotes of each link, in page order.
        const std::regex href("<a href=\"([^\"]*)\">");
        for (auto it = std::sregex_iterator(page.begin(), page.end(), href);
             it != std::sregex_iterator(); ++it)
            links.push_back((*it)[1]);
        return links;
    }

    TempDir dir;
    std::unique_ptr<TForm1> form;
};

// Sends only a key press, synchronously. The dialog reacts to presses, so no release is needed.
void key(QWidget* w, int code, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

// Spins a local event loop for ms, so timers and queued events in the dialog can run before the
// next check.
void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void tick(TFindVid& d, int row, bool on = true) {
    d.VidList->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

std::string info(const TFindVid& d) {
    return d.Info->text().toStdString();
}

// Turns each chosen term into a UTF-8 std::string through toQString, so steps compare against
// plain UTF-8 literals.
std::vector<std::string> chosen(const TFindVid& d) {
    std::vector<std::string> out;
    for (const std::string& t : d.chosenTerms())
        out.push_back(toQString(t).toStdString());
    return out;
}

} // namespace

// Worked from the sets above: ГАЛАКТИКА alone gives 5. ИЛИ with ТЕЛЕСКОП gives the union of 10,
// and И narrows it to {1, 22, 31}, 3 documents. МЛЕЧНЫЙ ПУТЬ leaves {22, 31}, 2 documents, and
// ЗОДИАК leaves only 31, 1 document.
TEST_F(TermSearch, AndOrSequenceCountsLive) {
    open(sampleBook(), "t_term_s");
    run([](TFindVid& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Поиск по терминам"));
        // The sample dictionary has 28 terms.
        ASSERT_EQ(d.VidList->count(), 28);
        EXPECT_EQ(d.VidList->item(kGalaxy)->text(), QStringLiteral(" ГАЛАКТИКА"));
        // ИЛИ is the default; index 0 of Comp is И.
        EXPECT_EQ(d.Comp->currentText(), QStringLiteral("ИЛИ"));
        EXPECT_EQ(info(d), "Найдено статей - 0");
        EXPECT_EQ(d.Info->palette().color(QPalette::WindowText), QColor(Qt::red));
        EXPECT_FALSE(d.Button1->isEnabled());

        struct Step {
            const char* what;
            std::function<void()> act;
            int found;
            std::vector<std::string> chosen;
        };
        const Step steps[] = {
            {"one term", [&] { tick(d, kGalaxy); }, 5, {"ГАЛАКТИКА"}},
            {"ИЛИ: the union", [&] { tick(d, kTelescope); }, 10, {"ГАЛАКТИКА", "ТЕЛЕСКОП"}},
            {"И: the intersection at once",
             [&] { d.Comp->setCurrentIndex(0); },
             3,
             {"ГАЛАКТИКА", "ТЕЛЕСКОП"}},
            {"a third term narrows it",
             [&] { tick(d, kMilkyWay); },
             2,
             {"ГАЛАКТИКА", "ТЕЛЕСКОП", "МЛЕЧНЫЙ ПУТЬ"}},
            {"Delete on the chosen list unticks it",
             [&] {
                 EXPECT_EQ(d.Del1->shortcut(), QKeySequence(Qt::Key_Delete));
                 d.Del1->trigger();
             },
             3,
             {"ГАЛАКТИКА", "ТЕЛЕСКОП"}},
            {"a term in one document only",
             [&] { tick(d, kZodiac); },
             1,
             {"ГАЛАКТИКА", "ТЕЛЕСКОП", "ЗОДИАК"}},
            {"double click unticks",
             [&] { emit d.VidList->itemDoubleClicked(d.VidList->item(kZodiac)); },
             3,
             {"ГАЛАКТИКА", "ТЕЛЕСКОП"}},
            {"Очистить список", [&] { d.Button3->click(); }, 0, {}},
            {"ticked again", [&] { tick(d, kGalaxy); }, 5, {"ГАЛАКТИКА"}},
            {"unticking the only term", [&] { tick(d, kGalaxy, false); }, 0, {}},
        };
        // After every step the count, the label text and colour (green when found, red at zero),
        // the enabled button, the chosen list and its count must all agree. The ticks in the list
        // must equal the chosen list.
        for (const Step& s : steps) {
            s.act();
            EXPECT_EQ(d.found(), s.found) << s.what;
            EXPECT_EQ(info(d), "Найдено статей - " + std::to_string(s.found)) << s.what;
            EXPECT_EQ(d.Info->palette().color(QPalette::WindowText),
                      s.found ? QColor(0, 128, 0) : QColor(Qt::red))
                << s.what;
            EXPECT_EQ(d.Button1->isEnabled(), s.found != 0) << s.what;
            EXPECT_EQ(chosen(d), s.chosen) << s.what;
            EXPECT_EQ(d.Label3->text().toStdString(), "Выбраны: " + std::to_string(s.chosen.size()))
                << s.what;
            // Counts ticks across the whole list, so a tick left behind by a removal would show as
            // a mismatch.
            int ticked = 0;
            for (int i = 0; i < d.VidList->count(); ++i)
                ticked += d.VidList->item(i)->checkState() == Qt::Checked;
            EXPECT_EQ(ticked, int(s.chosen.size())) << s.what;
        }
        // With nothing found, "Выбрать" and Enter do nothing.
        d.N1->trigger();
        EXPECT_TRUE(d.isVisible());
    });
    // A search that never ran writes no results page.
    EXPECT_FALSE(fileExists(form->UserPath() + "search1.htm"));
}

// Quick shows the typed prefix in upper case, and the current row jumps to the first term starting
// with it. A letter no term continues with is ignored. Backspace shortens the prefix, and at an
// empty prefix the row stays where it is.
TEST_F(TermSearch, TypeAheadMovesAndDrawsThePrefix) {
    open(sampleBook(), "t_term_t");
    run([](TFindVid& d) {
        QListWidget* list = d.VidList;
        list->setFocus();
        struct Key {
            const char* what;
            int key;
            const char* text;
            const char* quick;
            int current;
        };
        const Key keys[] = {
            {"first letter", 0, "з", "З", 5}, // ЗАТМЕНИЕ
            {"next letter", 0, "в", "ЗВ", 6}, // ЗВЁЗДНАЯ ВЕЛИЧИНА
            {"a letter no term continues with", 0, "щ", "ЗВ", 6},
            {"ё is a letter of its own", 0, "ё", "ЗВЁ", 6},
            {"Backspace", Qt::Key_Backspace, "", "ЗВ", 6},
            {"back to one letter: its first term", Qt::Key_Backspace, "", "З", 5},
            {"empty: stays", Qt::Key_Backspace, "", "", 5},
            {"a two-word term", 0, "м", "М", 11}, // МЕТЕОР
            {"through the space of the term", 0, "л", "МЛ", kMilkyWay},
        };
        for (const Key& k : keys) {
            key(list, k.key, QString::fromUtf8(k.text));
            EXPECT_EQ(d.Quick->text().toStdString(), k.quick) << k.what;
            EXPECT_EQ(list->currentRow(), k.current) << k.what;
        }
        // The matched prefix is drawn in yellow on the current item only.
        list->scrollToItem(list->currentItem());
        // Scans the grabbed row for pure yellow pixels, which only the drawn prefix uses.
        auto yellow = [&](int row) {
            const QRect r = list->visualItemRect(list->item(row));
            const QImage img = list->viewport()->grab(r).toImage();
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (img.pixelColor(x, y) == QColor(Qt::yellow)) return true;
            return false;
        };
        EXPECT_TRUE(yellow(kMilkyWay));
        EXPECT_FALSE(yellow(kMilkyWay - 1));
        // A move by other means ends the type-ahead; the space still ticks.
        key(list, Qt::Key_Down);
        // Gives queued updates time to run before the type-ahead's end is checked.
        wait(40);
        EXPECT_EQ(d.Quick->text(), QString());
        EXPECT_FALSE(yellow(kMilkyWay + 1));
        // The row below МЛЕЧНЫЙ ПУТЬ is НЕБЕСНАЯ СФЕРА, and Space ticks it.
        key(list, Qt::Key_Space, QStringLiteral(" "));
        EXPECT_EQ(list->item(kMilkyWay + 1)->checkState(), Qt::Checked);
        EXPECT_EQ(chosen(d), std::vector<std::string>{"НЕБЕСНАЯ СФЕРА"});
    });
}

// A double click toggles the tick once, on the term's text as on its check box.
TEST_F(TermSearch, DoubleClick) {
    open(sampleBook(), "t_term_c");
    run([](TFindVid& d) {
        QWidget* view = d.VidList->viewport();
        auto doubleClick = [&](QPoint at) {
            // The order press, release, double-click, release is the one a real double click
            // delivers.
            for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                   QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
                // The button is held on every event but the release.
                QMouseEvent e(t, at, view->mapToGlobal(at), Qt::LeftButton,
                              t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                              Qt::NoModifier);
                QApplication::sendEvent(view, &e);
            }
        };
        const QRect row = d.VidList->visualItemRect(d.VidList->item(kGalaxy));
        // 120 pixels in from the left lands on the term's text rather than its box.
        doubleClick(QPoint(row.left() + 120, row.center().y()));
        EXPECT_EQ(chosen(d), std::vector<std::string>{"ГАЛАКТИКА"});
        // Shrinks the row to a square of its own height at the left edge, where the check box is
        // drawn.
        const QRect box = row.adjusted(0, 0, -(row.width() - row.height()), 0);
        // The second double click unticks, so the tick toggled once per double click.
        doubleClick(box.center());
        EXPECT_EQ(chosen(d), std::vector<std::string>{});
        EXPECT_EQ(d.found(), 0);
    });
}

// ТЕЛЕСКОП is ticked before ГАЛАКТИКА, and И keeps {1, 22, 31}. The results list them by ascending
// document, while the literals keep the tick order.
TEST_F(TermSearch, ResultsInDocumentOrderHighlightTheTerms) {
    open(sampleBook(), "t_term_r");
    run([](TFindVid& d) {
        tick(d, kTelescope);
        tick(d, kGalaxy);
        d.Comp->setCurrentIndex(0);
        d.Ann->setChecked(false);
        d.N1->trigger(); // the hidden "Выбрать" of the chosen list (Enter)
        EXPECT_FALSE(d.isVisible());
    });
    // Documents 1, 22, 31 are contents entries 0, 21, 30, ascending whatever the tick order.
    EXPECT_EQ(resultLinks(), (std::vector<std::string>{"0", "21", "30"}));
    ASSERT_NE(SrcRez(), nullptr);
    EXPECT_TRUE(SrcRez()->hits().lemmas.empty());
    EXPECT_EQ(SrcRez()->hits().literals,
              (std::vector<std::string>{w1251("ТЕЛЕСКОП"), w1251("ГАЛАКТИКА")}));
    // Ann was unchecked, so extracts are off.
    EXPECT_FALSE(form->ShowExResult);

    // A click on link "21" opens document 22 as tmp.htm with its hits marked.
    emit SrcRez()->Viewer->hotSpotClicked(QByteArray("21"));
    settle();
    EXPECT_EQ(form->Viewer->currentFile(), form->UserPath() + "tmp.htm");
    const std::string page = readUser("tmp.htm");
    EXPECT_NE(page.find("<a name=\"word1\">"), std::string::npos);
    std::set<std::string> marked;
    const std::regex mark("<font color=\"#ff0000\"><b>([^<]*)</b></font>");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), mark);
         it != std::sregex_iterator(); ++it)
        marked.insert(upperCp1251((*it)[1].str()));
    EXPECT_EQ(marked, (std::set<std::string>{w1251("ТЕЛЕСКОП"), w1251("ГАЛАКТИКА")}));
}

// The page-file book has 3 terms. ВЕГА {3, 4} И РЕГУЛ {2, 4} leaves document 4, whose page is the
// link.
TEST_F(TermSearch, PageFileBookReachesItsLastDocument) {
    open(pageFileBook(), "t_term_p");
    run([](TFindVid& d) {
        ASSERT_EQ(d.VidList->count(), 3);
        d.Comp->setCurrentIndex(0);
        tick(d, 1); // ВЕГА: 3 4
        tick(d, 2); // РЕГУЛ: 2 4
        EXPECT_EQ(d.found(), 1);
        d.Button1->click();
    });
    EXPECT_EQ(resultLinks(), std::vector<std::string>{"tree/appendix/stars.htm"});
}

TEST_F(TermSearch, DamagedOrVanishedDictionary) {
    open(sampleBook(), "t_term_d");
    const std::string base = form->BasePath();
    // Counts and first indices past gloss.ind, documents the book does not have, a cut record.
    const std::string dat = i32(5) + w1251("ВНЕ$") + i32(3) + i32(1000) + w1251("ДЛИННЫЙ$") +
                            i32(1000000) + i32(0) + w1251("ЧУЖОЙ$") + i32(2) + i32(2) +
                            w1251("ЦЕЛЫЙ$") + i32(1) + i32(0) + w1251("ОБРЕЗ$") + i32(1);
    // ДЛИННЫЙ names document index 21 twice: it counts once.
    const std::string ind = i32(21) + i32(30) + i32(99999) + i32(-7) + i32(21);
    // The dictionary is replaced after the book is open. The dialog's list reflects the files as
    // they are when the dialog opens.
    ASSERT_TRUE(writeFileAtomic(base + "gloss.dat", dat));
    ASSERT_TRUE(writeFileAtomic(base + "gloss.ind", ind));
    run([](TFindVid& d) {
        ASSERT_EQ(d.VidList->count(), 4);
        const int want[] = {0, 2, 0, 1};
        for (int i = 0; i < 4; ++i) {
            tick(d, i);
            EXPECT_EQ(d.found(), want[i]) << i;
            tick(d, i, false);
        }
        // ДЛИННЫЙ {21, 30} И ЦЕЛЫЙ {21} leaves 21.
        d.Comp->setCurrentIndex(0);
        tick(d, 1);
        tick(d, 3);
        EXPECT_EQ(d.found(), 1);
        d.Button1->click();
    });
    EXPECT_EQ(resultLinks(), std::vector<std::string>{"21"});

    // The dictionary gone since the book was opened: an empty list, and nothing else changes.
    const std::string before = readUser("search1.htm");
    fs::remove(nativePath(base + "gloss.dat"));
    run([](TFindVid& d) {
        EXPECT_EQ(d.VidList->count(), 0);
        EXPECT_EQ(info(d), "Найдено статей - 0");
        EXPECT_FALSE(d.Button1->isEnabled());
        // Type-ahead on an empty list leaves Quick empty.
        key(d.VidList, 0, QStringLiteral("а"));
        EXPECT_EQ(d.Quick->text(), QString());
    });
    EXPECT_EQ(readUser("search1.htm"), before);
    EXPECT_TRUE(form->isVisible());
}
