// The pattern search from the main window on the sample book built by bookmake (which writes
// its word dictionary): the live word list, the history, the results page and a found page
// opened with the matching words marked; and a damaged dictionary.
#include "searchbooks.h"
#include "app/Main.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/viewer.h"
#include "search/Fndrez.h"
#include "search/SearchCommands.h"
#include "search/Srcallwords.h"
#include "search/glossary.h"
#include "support/messagehook.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace {

QStringList listed(const TFindAllWords& d) {
    QStringList out;
    for (int i = 0; i < d.List->count(); ++i)
        out += d.List->item(i)->text();
    return out;
}

std::string readFileOr(const std::string& path) {
    std::string bytes;
    readFile(path, bytes);
    return bytes;
}

std::string int32Bytes(int32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[size_t(i)] = char((uint32_t(v) >> (8 * i)) & 0xFF);
    return out;
}

TEST(PatternSearch, FromTheMainWindow) {
    TempDir dir;
    auto form = startSearching(sampleBook(), dir, "t_srch_pat");
    EXPECT_TRUE(form->MenuPatternSearch->isVisible());
    EXPECT_TRUE(form->MenuPatternSearch->isEnabled());
    EXPECT_TRUE(form->ToolbarButton977->isEnabled());

    // What the dictionary says ПЛАНЕТ* should find, read here on its own.
    Glossary g;
    ASSERT_TRUE(loadGlossary(form->BasePath(), "allgloss", g));
    const std::string prefix = w1251("ПЛАНЕТ");
    QStringList words;
    std::set<int32_t> documents;
    size_t entries = 0;
    for (size_t i = 0; i < g.entries.size(); ++i)
        if (g.entries[i].text.starts_with(prefix)) {
            words += toQString(g.entries[i].text);
            for (const int32_t d : g.documentsOf(i))
                documents.insert(d + 1);
            entries += g.documentsOf(i).size();
        }
    ASSERT_GE(words.size(), 3);
    ASSERT_LT(documents.size(), entries); // words that share documents

    const std::string history = form->UserPath() + "css.txt";
    writeFileAtomic(history, w1251("ЗВЕЗД*\r\n"));
    bool answered = false;
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TFindAllWords*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Word->count(), 1);
        // Typed in lower case, taken in upper case; the list follows each key.
        d->Word->lineEdit()->insert(QStringLiteral("планет"));
        EXPECT_EQ(d->Word->currentText(), QStringLiteral("ПЛАНЕТ"));
        EXPECT_EQ(listed(*d), QStringList{QStringLiteral("ПЛАНЕТ")});
        d->Word->lineEdit()->insert(QStringLiteral("*"));
        EXPECT_EQ(listed(*d), words);
        d->BitBtn1->click(); // "Показать слова" keeps the dialog open
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(listed(*d), words);
        d->Ann->setChecked(false);
        d->BitBtn3->click();
        answered = true;
    });
    form->MenuPatternSearch->trigger();
    ASSERT_TRUE(answered);
    settle();

    EXPECT_EQ(readFileOr(history), w1251("ПЛАНЕТ*\r\nЗВЕЗД*\r\n"));
    // One link per document, in ascending order; a single-store document d links to entry d - 1.
    std::string page;
    ASSERT_TRUE(readFile(form->UserPath() + "search1.htm", page));
    std::vector<int32_t> linked;
    const std::regex href("<a href=\"(\\d+)\">");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), href);
         it != std::sregex_iterator(); ++it)
        linked.push_back(std::stoi((*it)[1].str()) + 1);
    EXPECT_EQ(linked, std::vector<int32_t>(documents.begin(), documents.end()));
    ASSERT_NE(SrcRez(), nullptr);
    EXPECT_TRUE(SrcRez()->isVisible());
    QStringList literals;
    for (const std::string& w : SrcRez()->hits().literals)
        literals += toQString(w);
    EXPECT_EQ(literals, words);
    EXPECT_TRUE(SrcRez()->hits().lemmas.empty());

    // A document opened from the results has the matching words marked verbatim.
    emit SrcRez()->Viewer->hotSpotClicked(QByteArray::number(linked.front() - 1));
    settle();
    EXPECT_EQ(form->Viewer->currentFile(), form->UserPath() + "tmp.htm");
    std::string opened;
    ASSERT_TRUE(readFile(form->UserPath() + "tmp.htm", opened));
    const std::regex mark(
        "<a name=\"word(\\d+)\"></a><font color=\"#ff0000\"><b>([^<]*)</b></font>");
    size_t marks = 0;
    for (auto it = std::sregex_iterator(opened.begin(), opened.end(), mark);
         it != std::sregex_iterator(); ++it, ++marks)
        EXPECT_TRUE(words.contains(toQString((*it)[2].str()).toUpper())) << (*it)[2].str();
    EXPECT_GE(marks, 1u);

    // A pattern that finds nothing says so, keeps the dialog open and is remembered.
    {
        TFindAllWords d(history, form->BasePath(), 100);
        d.Word->setEditText(QStringLiteral("ЪЪЪ*"));
        MessageRecorder boxes;
        d.BitBtn3->click();
        ASSERT_EQ(boxes.messages.size(), 1u);
        EXPECT_EQ(boxes.messages[0].text, w1251("По данному шаблону слов не найдено"));
        EXPECT_EQ(boxes.messages[0].caption, w1251("Поиск по шаблону"));
        EXPECT_EQ(boxes.messages[0].icon, MsgIcon::Stop);
        EXPECT_NE(d.result(), QDialog::Accepted);
        EXPECT_EQ(d.List->count(), 0);
        // An empty pattern finds nothing and is not remembered.
        d.Word->setEditText(QString());
        d.BitBtn3->click();
        EXPECT_EQ(boxes.messages.size(), 2u);
        // A history item chosen comes back; an equal pattern moves to the top.
        d.Word->setCurrentIndex(2);
        EXPECT_EQ(d.Word->currentText(), QStringLiteral("ЗВЕЗД*"));
        d.BitBtn3->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    EXPECT_EQ(readFileOr(history), w1251("ЗВЕЗД*\r\nЪЪЪ*\r\nПЛАНЕТ*\r\n"));
}

TEST(PatternSearch, PageFileBookEveryDocument) {
    // "*" finds every word and so every document, the last one too: the selection is as large
    // as the book.
    TempDir dir;
    auto form = startSearching(pageFileBook(), dir, "t_srch_patp");
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<TFindAllWords*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        d->Word->setEditText(QStringLiteral("*"));
        d->BitBtn3->click();
    });
    form->ToolbarButton977->click();
    settle();
    std::string page;
    ASSERT_TRUE(readFile(form->UserPath() + "search1.htm", page));
    std::vector<std::string> linked;
    const std::regex href("<a href=\"([^\"]+)\">");
    for (auto it = std::sregex_iterator(page.begin(), page.end(), href);
         it != std::sregex_iterator(); ++it)
        linked.push_back((*it)[1].str());
    EXPECT_EQ(linked,
              (std::vector<std::string>{"tree/start.htm", "tree/spring/sky.htm",
                                        "tree/summer/triangle.htm", "tree/appendix/stars.htm"}));
}

TEST(PatternSearch, DamagedDictionary) {
    TempDir base;
    // Good records around bad counts and indices, then a last record without "$".
    const std::string ind = int32Bytes(0) + int32Bytes(4) + int32Bytes(-3) + int32Bytes(99);
    auto record = [](const char* word, int32_t count, int32_t first) {
        return w1251(word) + "$" + int32Bytes(count) + int32Bytes(first);
    };
    base.write("allgloss.dat", int32Bytes(6) + record("ДОМ", 1, 0) + record("ДОМА", 9, 1) +
                                   record("ДОМИК", -1, 0) + record("ДОМНА", 1, 1 << 30) +
                                   record("ДУБ", 1, 1) + w1251("ДОМОВОЙ") + int32Bytes(1));
    base.write("allgloss.ind", ind + "\x01");
    TempDir home;
    TFindAllWords d(readerPath(home.file("css.txt")), readerPath(base.path(), true), 10);
    d.Word->setEditText(QStringLiteral("ДОМ*"));
    EXPECT_EQ(listed(d), (QStringList{QStringLiteral("ДОМ"), QStringLiteral("ДОМА"),
                                      QStringLiteral("ДОМИК"), QStringLiteral("ДОМНА")}));
    // Only the indices inside the book count: 0 and 4 (documents 1 and 5).
    EXPECT_EQ(d.documents(), (std::vector<int32_t>{1, 5}));
    d.BitBtn3->click();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(home.read("css.txt"), w1251("ДОМ*\r\n"));

    // No dictionary at all: an empty list, and the search says nothing was found.
    TempDir empty;
    TFindAllWords none(readerPath(home.file("css.txt")), readerPath(empty.path(), true), 10);
    none.Word->setEditText(QStringLiteral("*"));
    EXPECT_EQ(none.List->count(), 0);
    MessageRecorder boxes;
    none.BitBtn3->click();
    EXPECT_EQ(boxes.messages.size(), 1u);
}

} // namespace
