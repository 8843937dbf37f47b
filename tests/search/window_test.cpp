// The word search from the main window on the sample books built by bookmake: the dialog, the
// results page on disk, the results window and a found page opened with its hits marked.
#include "searchbooks.h"
#include "app/Main.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/viewer.h"
#include "platform/words.h"
#include "search/Fndrez.h"
#include "search/SearchCommands.h"
#include "search/Srcword.h"
#include "search/query.h"
#include "search/resultspage.h"
#include "support/messagehook.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <filesystem>
#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace {

const std::string kHead = "<HTML><HEAD><TITLE></TITLE></HEAD><BODY><font size=\"2\"><p>\r\n";
const std::string kTail = "</font><p></BODY></HTML>";

std::string link(const std::string& href, const char* title) {
    return "<p><a href=\"" + href + "\">" + w1251(title) + "</a><br>\r\n";
}

std::string withCrLf(const std::string& s) {
    return std::regex_replace(s, std::regex("\n"), "\r\n");
}

class Search : public ::testing::Test {
  protected:
    void open(const std::string& book, const char* regKey) {
        form = startSearching(book, dir, regKey);
    }
    // The word search as the user runs it: the query typed, the annotation box set, "Поиск".
    void search(const char* query, bool annotate) {
        bool answered = false;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<TFindWord*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            d->Data->setEditText(QString::fromUtf8(query));
            d->Ann->setChecked(annotate);
            d->Button1->click();
            answered = true;
        });
        form->MenuWordSearch->trigger();
        ASSERT_TRUE(answered);
        settle();
    }
    std::string user(const char* name) const { return form->UserPath() + name; }
    std::string readUser(const char* name) const {
        std::string bytes;
        readFile(user(name), bytes);
        return bytes;
    }
    // A click on a link of the results page.
    void openResult(const char* href) {
        ASSERT_NE(SrcRez(), nullptr);
        emit SrcRez()->Viewer->hotSpotClicked(QByteArray(href));
        settle();
    }
    // Anchor names of the page on screen.
    QStringList anchors() const {
        QStringList names;
        for (QTextBlock b = form->Viewer->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                names += it.fragment().charFormat().anchorNames();
        return names;
    }

    TempDir dir;
    std::unique_ptr<TForm1> form;
};

TEST_F(Search, ResultsPageBytesSingleStore) {
    open(sampleBook(), "t_srch_s");
    search("солнечная система", false);
    const std::string plain = kHead + link("29", "Таблицы") +
                              link("11", "2.2. Планеты земной группы") + link("10", "2.1. Солнце") +
                              link("1", "Предисловие") + kTail;
    EXPECT_EQ(readUser("search1.htm"), plain);
    ASSERT_NE(SrcRez(), nullptr);
    EXPECT_TRUE(SrcRez()->isVisible());
    EXPECT_EQ(SrcRez()->hits().lemmas.size(), 2u);

    search("солнечная система", true);
    const BookContents& c = form->Book.contents();
    auto extract = [&](int n) {
        const int32_t from = c.record(n).value, to = c.record(n + 1).value;
        return "<br>" +
               withCrLf(storeExtract(form->Book.store().substr(size_t(from), size_t(to - from)))) +
               "...<br>";
    };
    EXPECT_EQ(readUser("search1.htm"), kHead + link("29", "Таблицы") + extract(29) +
                                           link("11", "2.2. Планеты земной группы") + extract(11) +
                                           link("10", "2.1. Солнце") + extract(10) +
                                           link("1", "Предисловие") + extract(1) + kTail);
    EXPECT_TRUE(form->ShowExResult);
}

TEST_F(Search, ResultsPageBytesPageFile) {
    open(pageFileBook(), "t_srch_p");
    // "звезды" of the summer triangle page is a form of ЗВЕЗДА like "звезда" and "звёзды".
    search("звезда", false);
    EXPECT_EQ(readUser("search1.htm"), kHead + link("tree/appendix/stars.htm", "Яркие звёзды") +
                                           link("tree/summer/triangle.htm", "Летний треугольник") +
                                           link("tree/spring/sky.htm", "Весеннее небо") + kTail);
    search("звезда", true);
    auto extract = [&](const char* name) {
        std::string file;
        EXPECT_TRUE(readFile(form->PagesPath() + "out/" + name, file));
        const std::string e = pageFileExtract(file);
        EXPECT_FALSE(e.empty()) << name;
        return "<br>" + withCrLf(e) + "...<br>";
    };
    EXPECT_EQ(readUser("search1.htm"), kHead + link("tree/appendix/stars.htm", "Яркие звёзды") +
                                           extract("tree/appendix/stars.htm") +
                                           link("tree/summer/triangle.htm", "Летний треугольник") +
                                           extract("tree/summer/triangle.htm") +
                                           link("tree/spring/sky.htm", "Весеннее небо") +
                                           extract("tree/spring/sky.htm") + kTail);

    // A hit opens its page file at the first hit.
    openResult("tree/appendix/stars.htm");
    EXPECT_EQ(form->Viewer->currentFile(), user("tmp.htm"));
    EXPECT_NE(readUser("tmp.htm").find("<a name=\"word1\">"), std::string::npos);
    EXPECT_TRUE(anchors().contains(QStringLiteral("word1")));
    // The caption names the book's first entry, and the tree stays with the current entry.
    EXPECT_EQ(form->CaptView->text().toStdString(), "Путеводитель наблюдателя");
    ASSERT_NE(form->Katalog->currentItem(), nullptr);
    EXPECT_EQ(KatalogFiller::indexOf(form->Katalog->currentItem()), form->Book.currentEntry);
}

TEST_F(Search, ADocumentWhosePageFileIsGone) {
    // The document table still names the page: the results list it without an extract, and
    // opening it says the file cannot be opened and leaves the page on screen.
    open(pageFileBook(), "t_srch_g");
    fs::remove(nativePath(form->PagesPath() + "out/tree/spring/sky.htm"));
    search("звезда", true);
    const std::string page = readUser("search1.htm");
    EXPECT_NE(page.find("tree/appendix/stars.htm"), std::string::npos);
    EXPECT_NE(page.find("tree/spring/sky.htm"), std::string::npos);
    const std::string shown = form->Viewer->currentFile();
    MessageRecorder boxes;
    openResult("tree/spring/sky.htm");
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_EQ(boxes.messages[0].text.rfind(w1251("Не могу открыть файл"), 0), 0u);
    EXPECT_EQ(form->Viewer->currentFile(), shown);
}

TEST_F(Search, OpenedResultMarksEveryFormWithArrows) {
    open(sampleBook(), "t_srch_h");
    form->resize(700, 360); // the page scrolls
    settle();
    search("планеты", false);
    openResult("12"); // 2.3. Планеты-гиганты
    EXPECT_EQ(form->Book.currentEntry, 12);
    EXPECT_EQ(KatalogFiller::indexOf(form->Katalog->currentItem()), 12);
    EXPECT_EQ(form->Viewer->currentFile(), user("tmp.htm"));

    // Every word of the page whose lemma is the query's is marked, in its own letter case.
    const std::string page = readUser("tmp.htm");
    const int32_t lemma = SrcRez()->hits().lemmas.at(0);
    std::string plain = std::regex_replace(page, std::regex("<[^>]*>"), " ");
    size_t expected = 0;
    forEachCountedWord(plain, countedTextStart(plain), [&](size_t s, size_t l, uint32_t) {
        const auto t = lemmatizeQuery(plain.substr(s, l));
        if (!t.empty() && t[0].number == lemma) ++expected;
    });
    const std::regex mark(
        "<a name=\"word(\\d+)\"></a><font color=\"#ff0000\"><b>([^<]*)</b></font>");
    size_t marks = 0;
    for (auto it = std::sregex_iterator(page.begin(), page.end(), mark);
         it != std::sregex_iterator(); ++it) {
        ++marks;
        EXPECT_EQ((*it)[1].str(), std::to_string(marks));
        const auto t = lemmatizeQuery((*it)[2].str());
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t[0].number, lemma) << cp1251ToUtf8((*it)[2].str());
    }
    ASSERT_GE(marks, 3u);
    EXPECT_EQ(marks, expected);
    // Arrows link neighbours: none before the first hit, none after the last.
    EXPECT_EQ(page.find("href=\"#word0\""), std::string::npos);
    EXPECT_EQ(page.find("href=\"#word" + std::to_string(marks + 1) + "\""), std::string::npos);
    EXPECT_NE(page.find("href=\"#word" + std::to_string(marks) + "\"><img"), std::string::npos);

    // The viewer holds every anchor and the arrow pictures, and the arrows move between hits.
    const QStringList names = anchors();
    for (size_t j = 1; j <= marks; ++j)
        EXPECT_TRUE(names.contains(QStringLiteral("word%1").arg(j))) << j;
    for (const char* gif : {"kovrex_left.gif", "kovrex_right.gif"})
        EXPECT_TRUE(
            form->Viewer->document()->resource(QTextDocument::ImageResource, QUrl(gif)).isValid())
            << gif;
    const int atFirst = form->Viewer->scrollPosition();
    emit form->Viewer->hotSpotClicked(QByteArray("#word") + QByteArray::number(qulonglong(marks)));
    settle();
    EXPECT_GT(form->Viewer->scrollPosition(), atFirst);
    emit form->Viewer->hotSpotClicked("#word1");
    settle();
    EXPECT_EQ(form->Viewer->scrollPosition(), atFirst);
}

TEST_F(Search, TheDictionaryFormFindsAndMarksEveryForm) {
    // The dictionary lists ПЛАНЕТ as a noun of its own whose forms are those of ПЛАНЕТА: the
    // query of any form finds the same nine pages, and the page marks every form.
    open(sampleBook(), "t_srch_f");
    search("планеты", false);
    const std::string plural = readUser("search1.htm");
    search("планета", false);
    const std::string page = readUser("search1.htm");
    EXPECT_EQ(page, plural);
    size_t documents = 0;
    for (size_t at = page.find("<p><a href="); at != std::string::npos;
         at = page.find("<p><a href=", at + 1))
        ++documents;
    EXPECT_EQ(documents, 9u);

    openResult("11"); // 2.2. Планеты земной группы
    const std::string shown = readUser("tmp.htm");
    const std::regex mark("<font color=\"#ff0000\"><b>([^<]*)</b></font>");
    std::set<std::string> marked;
    size_t marks = 0;
    for (auto it = std::sregex_iterator(shown.begin(), shown.end(), mark);
         it != std::sregex_iterator(); ++it, ++marks)
        marked.insert(upperCp1251((*it)[1].str()));
    const std::set<std::string> forms = {w1251("ПЛАНЕТА"), w1251("ПЛАНЕТЫ"), w1251("ПЛАНЕТ"),
                                         w1251("ПЛАНЕТЕ"), w1251("ПЛАНЕТАМИ")};
    EXPECT_EQ(marked, forms);
    const std::string plain = std::regex_replace(shown, std::regex("<[^>]*>"), " ");
    size_t occurrences = 0;
    forEachCountedWord(plain, countedTextStart(plain), [&](size_t s, size_t l, uint32_t) {
        occurrences += forms.count(upperCp1251(plain.substr(s, l)));
    });
    EXPECT_GE(occurrences, forms.size());
    EXPECT_EQ(marks, occurrences);
}

TEST_F(Search, ResultsBeforeAnySearchAndAfterARestart) {
    open(sampleBook(), "t_srch_r");
    {
        MessageRecorder boxes;
        form->MenuResults->trigger();
        ASSERT_EQ(boxes.messages.size(), 1u);
        EXPECT_EQ(boxes.messages[0].text, w1251("Результаты отсутствуют"));
        EXPECT_EQ(boxes.messages[0].caption, w1251("Результаты поиска"));
        EXPECT_EQ(boxes.messages[0].icon, MsgIcon::Stop);
        EXPECT_EQ(SrcRez(), nullptr);
    }
    search("планеты", false);
    TSrcRez* first = SrcRez();
    search("солнце", false); // the same window again
    EXPECT_EQ(SrcRez(), first);

    SrcRez()->setGeometry(50, 60, 300, 200);
    form.reset(); // the program ends with the window open; the page and the placement stay
    EXPECT_EQ(SrcRez(), nullptr);
    form = restartSearching(dir);
    form->ToolbarButton979->click();
    ASSERT_NE(SrcRez(), nullptr);
    EXPECT_TRUE(SrcRez()->hits().empty());
    EXPECT_EQ(SrcRez()->geometry(), QRect(50, 60, 300, 200));
    EXPECT_NE(SrcRez()->Viewer->toPlainText().indexOf(QStringLiteral("2.1. Солнце")), -1);
    openResult("10");
    EXPECT_EQ(readUser("tmp.htm").find("word1"), std::string::npos);
}

TEST_F(Search, QueryDialog) {
    open(sampleBook(), "t_srch_d");
    TempDir home;
    const std::string history = readerPath(home.file("cbs.txt"));
    const std::string big(1 << 20, char(0xC0));
    home.write("cbs.txt", w1251("ОДИН\r\n") + big + w1251("\r\nТРИ\r\n"));
    {
        TFindWord d(history);
        ASSERT_EQ(d.Data->count(), 3);
        // The long line is listed shortened and comes back whole when chosen.
        EXPECT_LT(d.Data->itemText(1).size(), 300);
        d.Data->setCurrentIndex(1);
        EXPECT_EQ(d.Data->currentText().size(), 1 << 20);
        d.Data->setCurrentIndex(-1);
        d.Data->setEditText(QString());
        // Upper case as typed; a query of one- and two-letter words cannot start.
        d.Data->lineEdit()->insert(QStringLiteral("на по"));
        EXPECT_EQ(d.Data->currentText(), QStringLiteral("НА ПО"));
        EXPECT_FALSE(d.Button1->isEnabled());
        // The preview parts words at hyphens, the search keeps them whole.
        struct Case {
            const char* query;
            QStringList preview;
            size_t searchTerms;
        };
        const Case cases[] = {
            {"ПО-РУССКИ", {QStringLiteral("РУССКИЙ")}, 1},
            {"СЕВЕРО-ЗАПАД", {QStringLiteral("СЕВЕРО"), QStringLiteral("ЗАПАД")}, 1}};
        for (const Case& c : cases) {
            d.Data->setEditText(QString::fromUtf8(c.query));
            QStringList shown;
            for (int i = 0; i < d.Osnov->count(); ++i)
                shown += d.Osnov->item(i)->text();
            EXPECT_EQ(shown, c.preview) << c.query;
            EXPECT_TRUE(d.Button1->isEnabled());
        }
        d.Data->setEditText(QStringLiteral("ТРИ"));
        d.Button1->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(home.read("cbs.txt"), w1251("ТРИ\r\nОДИН\r\n") + big + "\r\n");
    {
        TFindWord d(history);
        d.Data->setEditText(QStringLiteral("СЕВЕРО-ЗАПАД"));
        d.Button1->click();
        EXPECT_EQ(d.terms().size(), 1u);
        EXPECT_EQ(d.Osnov->count(), 1);
    }
    EXPECT_EQ(home.read("cbs.txt"), w1251("СЕВЕРО-ЗАПАД\r\nТРИ\r\nОДИН\r\n") + big + "\r\n");

    // A book with Pelvar set shows no annotation box and searches without extracts.
    form->ShowExResult = true;
    Pelvar = true;
    TFindWord d(history);
    EXPECT_TRUE(d.Ann->isHidden());
    EXPECT_FALSE(d.Ann->isChecked());
    Pelvar = false;
}

} // namespace
