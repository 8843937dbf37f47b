/*
 * Draws the exam and exercise windows' pictures at run time and builds the parts they share. Title
 * bands, button faces, task buttons and option faces are painted into transparent pixmaps through
 * roundedBand and fittingFont, then set on frameless PictureButtons. taskWindowTop assembles a
 * task window's top from setUpExamDialog, taskTitle and a BookViewer that setUpTaskViewer points
 * at the book's image folder, where pictureIn reads files and recolours white GIF pixels.
 * showFragment wraps HTML into a page and prefers loading it from a file in the user folder.
 */
#include "exam/ExamForms.h"

#include "app/Main.h"
#include "exam/testfile.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/viewer.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>
#include <QTextDocument>
#include <QVBoxLayout>
#include <algorithm>

ExamLook examLook() {
    return {};
}

// The caption tells the exam from an exercise; the text is the status's own message.
void showTestFileError(const TestStatus& status, bool exam) {
    messageBox(status.message, exam ? w1251("Экзамен") : w1251("Упражнение"), MsgIcon::Stop);
}

namespace {

const QColor kDeep(0x1F, 0x4E, 0x8C);
const QColor kLight(0x5B, 0x8F, 0xD0);
const QColor kPaper(0xFF, 0xFF, 0xF4);

// Pixel sizes keep text in step with the pixmap's pixel dimensions, whatever the screen's DPI.
QFont pictureFont(int pixelSize, bool bold = true) {
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

// The largest font up to maxSize at which the text fits the width.
QFont fittingFont(const QString& text, int width, int maxSize) {
    // Tries sizes from maxSize down one pixel at a time and stops at the first whose bold Arial
    // width fits; with maxSize 18, a text too wide at 18 and 17 but fitting at 16 gets 16.
    for (int size = maxSize; size > 7; --size) {
        const QFont f = pictureFont(size);
        if (QFontMetrics(f).horizontalAdvance(text) <= width) return f;
    }
    // Below 8 nothing is measured: 7 is returned whether the text fits or not.
    return pictureFont(7);
}

QPixmap blank(QSize size) {
    QPixmap p(size);
    p.fill(Qt::transparent);
    return p;
}

void roundedBand(QPainter& p, const QRectF& r, const QColor& top, const QColor& bottom,
                 qreal radius) {
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.setPen(QPen(bottom.darker(130), 1));
    p.setBrush(g);
    // Inset by half a pixel so the one-pixel antialiased border falls on whole pixels instead of
    // blurring across two.
    p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
}

} // namespace

QPixmap titlePicture(const QString& text, int width, int height) {
    QPixmap pm = blank({width, height});
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    roundedBand(p, QRectF(0, 0, width, height), kLight, kDeep, 6);
    // The text gets 8 pixels of margin each side and at most 45% of the band's height: a 360 by 40
    // band tries 18 pixels down within 344.
    QFont font = fittingFont(text, width - 16, height * 9 / 20);
    int flags = Qt::AlignCenter;
    // A long heading in a tall band goes on two lines rather than in small type.
    if (font.pixelSize() < 12 && height >= 40) {
        font = pictureFont(13);
        flags |= Qt::TextWordWrap;
    }
    p.setFont(font);
    const QRect box(8, 0, width - 16, height);
    // A translucent black copy one pixel down and right goes first, so the white text drawn over
    // it reads as raised.
    p.setPen(QColor(0, 0, 0, 90));
    p.drawText(box.translated(1, 1), flags, text);
    p.setPen(Qt::white);
    p.drawText(box, flags, text);
    return pm;
}

QPixmap buttonFace(const QString& text, int width, int height) {
    QPixmap pm = blank({width, height});
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    roundedBand(p, QRectF(0, 0, width, height), QColor(0xF4, 0xF7, 0xFC), QColor(0xC9, 0xD6, 0xEA),
                5);
    // Button text is capped at 13 pixels and keeps 5 pixels each side.
    p.setFont(fittingFont(text, width - 10, 13));
    p.setPen(kDeep.darker(120));
    p.drawText(QRect(0, 0, width, height), Qt::AlignCenter, text);
    return pm;
}

std::vector<QPixmap> taskButtonList(char kind, bool answered, int count, QSize size) {
    // Each kind its own hue, so the three rows read apart at a glance.
    const QColor hue = kind == 'A'   ? QColor(0x2E, 0x6F, 0xC0)
                       : kind == 'B' ? QColor(0x2E, 0x8B, 0x57)
                                     : QColor(0xB0, 0x5A, 0x1E);
    std::vector<QPixmap> list;
    for (int i = 0; i < count; ++i) {
        QPixmap pm = blank(size);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(0, 0, size.width(), size.height());
        // Answered buttons are filled with the row's hue and show a white number; unanswered ones
        // stay pale with the number in the hue.
        if (answered)
            roundedBand(p, r, hue.lighter(125), hue.darker(115), 4);
        else
            roundedBand(p, r, Qt::white, QColor(0xE4, 0xEA, 0xF2), 4);
        p.setFont(pictureFont(size.height() / 2));
        p.setPen(answered ? Qt::white : hue.darker(110));
        p.drawText(r, Qt::AlignCenter, QString::number(i + 1));
        list.push_back(pm);
    }
    return list;
}

std::vector<QPixmap> optionList(int count, QSize size) {
    std::vector<QPixmap> list;
    for (int i = 0; i < count; ++i) {
        // Even indexes are selected faces and odd ones plain, and both of a pair show the same
        // number: pictures 4 and 5 are option 2, labelled 3.
        const bool selected = i % 2 == 0;
        QPixmap pm = blank(size);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(1, 1, size.width() - 2, size.height() - 2);
        if (selected)
            roundedBand(p, r, kLight, kDeep, size.height() / 2.0);
        else
            roundedBand(p, r, Qt::white, QColor(0xDD, 0xE5, 0xF0), size.height() / 2.0);
        p.setFont(pictureFont(size.height() / 2));
        p.setPen(selected ? Qt::white : kDeep);
        p.drawText(r, Qt::AlignCenter, QString::number(i / 2 + 1));
        list.push_back(pm);
    }
    return list;
}

PictureButton::PictureButton(const QString& name, QWidget* parent) : QToolButton(parent) {
    setObjectName(name);
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
    // The style sheet strips frame, padding and background, so only the icon picture shows.
    setStyleSheet(
        QStringLiteral("QToolButton { border: none; padding: 0; background: transparent; }"
                       "QToolButton:disabled { opacity: 0.5; }"));
}

void PictureButton::setPicture(const QPixmap& picture) {
    setIcon(QIcon(picture));
    setIconSize(picture.size());
    setFixedSize(picture.size());
}

PictureButton* resultButton(QDialog* dialog, const QString& name, const QString& text, int result) {
    auto* b = new PictureButton(name, dialog);
    b->setPicture(buttonFace(text));
    b->setToolTip(text);
    // The click calls done with the fixed result, which closes a modal dialog and makes its exec
    // return that value.
    QObject::connect(b, &QToolButton::clicked, dialog, [dialog, result] { dialog->done(result); });
    return b;
}

// The title picture with the task's name over its right end; shared by both task windows.
QLabel* taskTitle(QDialog* dialog, const QString& name, QLabel*& nameLabel) {
    auto* img = new QLabel(dialog);
    img->setObjectName(QStringLiteral("Img"));
    // The band is 360 by 40, so the name label placed at 290 spans to 356 and ends 4 pixels from
    // the band's right edge, in the picture's own coordinates.
    img->setPixmap(titlePicture(QStringLiteral("ЗАДАЧА"), 360, 40));
    nameLabel = new QLabel(name, img);
    nameLabel->setObjectName(QStringLiteral("Name"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(18);
    f.setBold(true);
    nameLabel->setFont(f);
    nameLabel->setStyleSheet(QStringLiteral("color: #FFF3B0;"));
    nameLabel->setGeometry(290, 0, 66, 40);
    nameLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return img;
}

QVBoxLayout* taskWindowTop(QDialog& dialog, const std::string& question1251, const QString& name,
                           QLabel*& img, QLabel*& nameLabel, BookViewer*& htm) {
    setUpExamDialog(dialog, QStringLiteral("Задача"));
    dialog.setMinimumWidth(720);
    auto* column = new QVBoxLayout(&dialog);
    img = taskTitle(&dialog, name, nameLabel);
    column->addWidget(img, 0, Qt::AlignHCenter);
    htm = new BookViewer(&dialog);
    htm->setObjectName(QStringLiteral("Htm"));
    // Recolouring is on, so white in GIF pictures takes the task background.
    setUpTaskViewer(*htm, true);
    showFragment(*htm, question1251, "tmp1.htm");
    column->addWidget(htm, 1);
    return column;
}

void addCentredRow(QBoxLayout* column, std::initializer_list<QWidget*> widgets) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    for (QWidget* w : widgets)
        row->addWidget(w);
    row->addStretch(1);
    column->addLayout(row);
}

void setUpExamDialog(QDialog& dialog, const QString& caption) {
    dialog.setWindowTitle(caption);
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QPalette pal = dialog.palette();
    // The gradient runs over a fixed 900 pixels from the top, whatever the dialog's height; below
    // that the last colour continues.
    QLinearGradient g(0, 0, 0, 900);
    g.setColorAt(0, QColor(0xF3, 0xF6, 0xFB));
    g.setColorAt(1, QColor(0xDC, 0xE5, 0xF1));
    pal.setBrush(QPalette::Window, g);
    dialog.setPalette(pal);
    dialog.setAutoFillBackground(true);
}

void centreOnScreen(QWidget& window) {
    // Uses the window's own screen and falls back to the primary one; with neither the window
    // stays where it is.
    const QScreen* s = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!s) return;
    QRect r = window.frameGeometry();
    r.moveCenter(s->availableGeometry().center());
    window.move(r.topLeft());
}

std::optional<QByteArray> taskPicture(const std::string& pagesPath, const std::string& name1251,
                                      bool recolour) {
    // Task pictures live in an image folder under the pages path, joined with the backslash
    // separator.
    return pictureIn(pagesPath + "image\\", name1251, recolour);
}

std::optional<QByteArray> pictureIn(const std::string& folder, const std::string& name1251,
                                    bool recolour) {
    std::string name = name1251;
    // Forward slashes become backslashes so the name joins the backslash-ended folder in one
    // style.
    std::replace(name.begin(), name.end(), '/', '\\');
    const std::string path = confinedPath(folder, folder + name);
    std::string bytes;
    // An empty path from confinedPath or a failed read yields nothing.
    if (path.empty() || !readFile(path, bytes)) return std::nullopt;
    QByteArray data(bytes.data(), qsizetype(bytes.size()));
    // Only names containing exactly .gif or .GIF are recoloured; other pictures, and every picture
    // when recolour is off, pass through as read.
    if (!recolour ||
        (name.find(".gif") == std::string::npos && name.find(".GIF") == std::string::npos))
        return data;
    QImage image = QImage::fromData(data);
    if (image.isNull()) return std::nullopt;
    // White in a GIF becomes the viewers' background, so drawings sit on the page.
    image = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb paper = examLook().taskBackground.rgb();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            // Colour is compared without alpha; pure white and the near-white FDFDFD are replaced,
            // and each pixel keeps its alpha.
            const QRgb c = line[x] & 0xFFFFFF;
            if (c == 0xFFFFFF || c == 0xFDFDFD)
                line[x] = (line[x] & 0xFF000000) | (paper & 0xFFFFFF);
        }
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return out;
}

void setUpTaskViewer(BookViewer& viewer, bool recolour, bool report) {
    const ExamLook look = examLook();
    viewer.setDefaultColours(report ? look.reportBackground : look.taskBackground, look.text);
    viewer.setDefaultFontFace(QFont(look.fontFace));
    // Pictures and page backgrounds alike come from the book's "image" folder.
    const auto picture = [recolour](const std::string& name) -> std::optional<QByteArray> {
        // With no main form there is no pages path, so no picture.
        if (!Form1) return std::nullopt;
        return taskPicture(Form1->PagesPath(), name, recolour);
    };
    viewer.setImageRequest(picture);
    viewer.setBackgroundRequest(picture);
}

void showFragment(BookViewer& viewer, const std::string& fragment1251, const char* file) {
    // The fragment sits between the HTML and BODY tags on lines of its own, ended with CR LF.
    const std::string page = "<HTML><BODY>\r\n" + fragment1251 + "\r\n</BODY></HTML>";
    const std::string path = Form1 ? Form1->UserPath() + file : std::string();
    // The page is shown even when the user folder cannot take the file.
    if (path.empty() || !writeFileAtomic(path, page, Durability::Scratch) || !viewer.loadFile(path))
        viewer.loadHtml(QByteArray(page.data(), qsizetype(page.size())));
}

int documentHeight(const BookViewer& viewer) {
    return int(viewer.document()->size().height());
}
