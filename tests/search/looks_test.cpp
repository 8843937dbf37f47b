// How the search windows look on the sample books built by bookmake: the results window's
// extracts, the hit arrows on a dark page, the term list's type-ahead marking, and where the
// focus goes after a pattern found nothing.
#include "searchbooks.h"

#include "app/Main.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/viewer.h"
#include "search/Findvid.h"
#include "search/Fndrez.h"
#include "search/Srcallwords.h"
#include "support/messagehook.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double luminance(QColor c) {
    auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}
double contrast(QColor a, QColor b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The ground of a region (its most common colour) and the contrast of the type drawn on it (the
// pixel that stands out most).
double typeContrast(const QImage& image, const QRect& region) {
    QHash<QRgb, int> counts;
    for (int y = region.top(); y <= region.bottom(); ++y)
        for (int x = region.left(); x <= region.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb ground = 0;
    int most = 0;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    double best = 1;
    for (auto it = counts.begin(); it != counts.end(); ++it)
        best = std::max(best, contrast(QColor(ground), QColor(it.key())));
    return best;
}

// An annotated results page of the page-file book: the window shows each extract as text (no
// headings, rules, tables or pictures), with its inline emphasis; the page on disk stays as
// written.
TEST(SearchLooks, AnnotatedPageFileResultsShowText) {
    TempDir dir;
    auto form = startSearching(pageFileBook(), dir, "t_looks_pf");
    form->ShowExResult = true;
    std::vector<int32_t> all;
    for (size_t d = 1; d <= bookDocumentCount(*form); ++d)
        all.push_back(int32_t(d));
    ASSERT_GE(all.size(), 3u);
    ShowResults(all, {});
    ASSERT_NE(SrcRez(), nullptr);

    std::string written;
    ASSERT_TRUE(readFile(form->UserPath() + "search1.htm", written));
    const std::string lower = lowerCp1251(written);
    ASSERT_NE(lower.find("<h2>"), std::string::npos) << "the extracts on disk keep their markup";

    const QTextDocument* doc = SrcRez()->Viewer->document();
    const QString text = doc->toPlainText();
    EXPECT_TRUE(text.contains(QStringLiteral("Летними вечерами на востоке")));
    EXPECT_FALSE(text.contains(QStringLiteral("<"))) << "no markup shown as text";
    int links = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        EXPECT_EQ(b.blockFormat().headingLevel(), 0) << b.text().toStdString();
        EXPECT_FALSE(b.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
            << b.text().toStdString();
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            EXPECT_FALSE(f.isImageFormat()) << f.toImageFormat().name().toStdString();
            if (f.isAnchor()) ++links;
        }
    }
    EXPECT_EQ(links, int(all.size())) << "the document links and no other";
    for (QTextFrame* frame : doc->rootFrame()->childFrames())
        EXPECT_FALSE(qobject_cast<QTextTable*>(frame)) << "no tables";
}

// The hit arrows stand on the page's own colour: on a dark page nothing light is drawn around
// them.
TEST(SearchLooks, HitArrowsOnADarkPage) {
    BookViewer v;
    v.resize(200, 80);
    v.show();
    const QColor night(0x1E, 0x22, 0x28);
    v.setDefaultColours(night, QColor(0xD8, 0xDE, 0xE6));
    v.setImageRequest([](const std::string& name) -> std::optional<QByteArray> {
        std::string bytes;
        if (!readNativeFile(std::string(EBOOK_SOURCE_DIR "/samples/program/") + name, bytes))
            return std::nullopt;
        return QByteArray::fromStdString(bytes);
    });
    v.loadHtml("<p><img border=0 align=absmiddle height=11 width=16 src='kovrex_left.gif'>"
               "<img border=0 align=absmiddle height=11 width=16 src='kovrex_right.gif'></p>");
    QApplication::processEvents();
    const QImage shot = v.viewport()->grab().toImage();
    int red = 0, light = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            red += c.red() > 150 && c.green() < 80;
            light += c.lightness() > 200;
        }
    EXPECT_GT(red, 20) << "the arrows are drawn";
    EXPECT_EQ(light, 0) << "no white box around them";
}

// The term list's type-ahead: the typed prefix of the current item is marked in yellow and stays
// readable on the selection.
TEST(SearchLooks, TypeAheadPrefixReadable) {
    TempDir dir;
    auto form = startSearching(sampleBook(), dir, "t_looks_vid");
    std::vector<uint8_t> output;
    TFindVid d(form.get(), bookDocumentCount(*form), output, form->BasePath(),
               QStringLiteral("Поиск по терминам"));
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    for (const QChar ch : QStringLiteral("пла"))
        QTest::sendKeyEvent(QTest::Click, d.VidList, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    ASSERT_EQ(d.Quick->text(), QStringLiteral("ПЛА"));
    QListWidgetItem* item = d.VidList->currentItem();
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->text().startsWith(QStringLiteral(" ПЛА")));
    QApplication::processEvents();
    const QImage shot = d.VidList->viewport()->grab().toImage();
    const QRect row = d.VidList->visualItemRect(item);
    // The marked part: where the row shows yellow.
    QRect region;
    for (int y = row.top(); y <= row.bottom(); ++y)
        for (int x = row.left(); x <= row.right(); ++x) {
            const QColor c = shot.pixelColor(x, y);
            if (c.red() > 200 && c.green() > 180 && c.blue() < 120) region |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(region.isEmpty()) << "the prefix is marked in yellow";
    const int prefix = QFontMetrics(d.VidList->font()).horizontalAdvance(QStringLiteral(" ПЛА"));
    EXPECT_LE(region.width(), prefix + 2) << "only the prefix";
    EXPECT_GE(typeContrast(shot, region), 4.5);
}

// A pattern that finds nothing: after the message the pattern box has the focus again, its text
// selected to be typed over, though the user clicked "Искать".
TEST(SearchLooks, FocusBackToThePatternAfterNothingFound) {
    TempDir dir;
    auto form = startSearching(sampleBook(), dir, "t_looks_pat");
    TFindAllWords d(form->UserPath() + "css.txt", form->BasePath(), bookDocumentCount(*form),
                    form.get());
    d.show();
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    d.Word->setEditText(QStringLiteral("ЩЩЩЩЩ*"));
    MessageRecorder rec;
    QTest::mouseClick(d.BitBtn3, Qt::LeftButton); // the click takes the focus to the button
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].text, w1251("По данному шаблону слов не найдено"));
    EXPECT_TRUE(d.isVisible());
    // The dialog's own focus, whichever window the test platform keeps active.
    QWidget* focus = d.focusWidget();
    EXPECT_TRUE(focus == d.Word || focus == d.Word->lineEdit())
        << (focus ? focus->metaObject()->className() : "nothing");
    EXPECT_EQ(d.Word->lineEdit()->selectedText(), QStringLiteral("ЩЩЩЩЩ*"));
}

} // namespace
