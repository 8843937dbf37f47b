// Draws the pictures of the sample colour schemes: menu-bar texture, banner, the frames around
// the contents and the page, tree icons and a faint backdrop. Everything is drawn here; no picture
// comes from elsewhere. Usage: schemeart OUTDIR (writes OUTDIR/<scheme>/*.bmp).
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>

namespace {

// One scheme's colours. main fills them by position, so each initialiser list must keep this field
// order: id, then the dock, banner, motif, frame, icon and backdrop colours.
struct Palette {
    const char* id;
    QColor dockTop, dockBottom;    // menu bar texture
    QColor bannerFrom, bannerTo;   // banner gradient
    QColor motif;                  // banner and backdrop motif
    QColor frameOuter, frameInner; // frame edges
    QColor iconLine, iconFill, iconPage;
    QColor backdropMotif, background; // faint motif on the page background
};

const QColor kMask(255, 0, 255); // transparent colour of icons

void save(const QImage& img, const QString& dir, const char* name) {
    // 24-bit pictures: what every reader of the scheme format can take.
    img.convertToFormat(QImage::Format_RGB888).save(dir + QLatin1Char('/') + name, "BMP");
}

// A 64×24 tile with a vertical gradient from dockTop to dockBottom and a slightly darker line
// along the last row (y 23).
QImage dock(const Palette& p) {
    QImage img(64, 24, QImage::Format_RGB32);
    QPainter g(&img);
    QLinearGradient lg(0, 0, 0, 24);
    lg.setColorAt(0, p.dockTop);
    lg.setColorAt(1, p.dockBottom);
    g.fillRect(img.rect(), lg);
    g.setPen(p.dockBottom.darker(115));
    g.drawLine(0, 23, 63, 23);
    return img;
}

QImage banner(const Palette& p) {
    QImage img(1200, 40, QImage::Format_RGB32);
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    QLinearGradient lg(0, 0, 1200, 0);
    lg.setColorAt(0, p.bannerFrom);
    lg.setColorAt(1, p.bannerTo);
    g.fillRect(img.rect(), lg);
    QColor m = p.motif;
    // The motif is chosen by the scheme id: "night" and "sea" have their own, and every other id
    // gets the orange slices.
    if (QLatin1String(p.id) == QLatin1String("night")) {
        // Stars of a few sizes, the same sky every time.
        unsigned seed = 7;
        for (int i = 0; i < 140; ++i) {
            // A linear congruential step from the fixed start 7, so every run places the same 140
            // stars. x and y each take a fresh step, and the second step also picks alpha 90–249
            // and radius 0.6, 1.1 or 1.6.
            seed = seed * 1103515245u + 12345u;
            const int x = int((seed >> 8) % 1200);
            seed = seed * 1103515245u + 12345u;
            const int y = int((seed >> 8) % 40);
            m.setAlpha(90 + int(seed % 160));
            g.setPen(Qt::NoPen);
            g.setBrush(m);
            const double r = 0.6 + (seed % 3) * 0.5;
            g.drawEllipse(QPointF(x, y), r, r);
        }
        // The moon: a bright disc at (1120, 20), then a disc in the banner's right-end colour
        // shifted right and up covers most of it, leaving a crescent.
        m.setAlpha(230);
        g.setBrush(m);
        g.drawEllipse(QPointF(1120, 20), 13, 13);
        g.setBrush(p.bannerTo);
        g.drawEllipse(QPointF(1127, 15), 12, 12);
    } else if (QLatin1String(p.id) == QLatin1String("sea")) {
        // Three wave bands closed along the bottom edge. Each is lower (baselines 26, 31, 36), has
        // a longer period (divisors 38, 47, 56) and is more opaque (alpha 60, 100, 140) than the
        // last.
        for (int k = 0; k < 3; ++k) {
            QPainterPath wave;
            wave.moveTo(0, 40);
            for (int x = 0; x <= 1200; x += 4)
                wave.lineTo(x, 26 + k * 5 + 4 * std::sin(x / (38.0 + 9 * k) + k));
            wave.lineTo(1200, 40);
            m.setAlpha(60 + 40 * k);
            g.setPen(Qt::NoPen);
            g.setBrush(m);
            g.drawPath(wave);
        }
    } else {
        // Orange slices rolling along the strip.
        for (int i = 0; i < 9; ++i) {
            // Nine slices 140 px apart, from x 80 to x 1200, alternately 6 px above (y 14) and
            // below (y 26) the middle line, starting above.
            const QPointF c(80 + i * 140, 20 + (i % 2 ? 6 : -6));
            m.setAlpha(70);
            g.setPen(Qt::NoPen);
            g.setBrush(m);
            g.drawEllipse(c, 15, 15);
            g.setPen(QPen(QColor(255, 255, 255, 110), 1.2));
            // Eight spokes 45° apart, drawn inside the radius-15 disc, mark the segments.
            for (int s = 0; s < 8; ++s) {
                const double a = s * M_PI / 4;
                g.drawLine(c, c + QPointF(13 * std::cos(a), 13 * std::sin(a)));
            }
        }
    }
    return img;
}

// An edge picture: a band from the outer colour to the inner one across its thickness.
QImage edge(const Palette& p, int w, int h, bool vertical, bool reversed) {
    QImage img(w, h, QImage::Format_RGB32);
    QPainter g(&img);
    // A left or right edge (vertical) gets its gradient across the width, a top or bottom one
    // across the height.
    QLinearGradient lg = vertical ? QLinearGradient(0, 0, w, 0) : QLinearGradient(0, 0, 0, h);
    // reversed swaps the two ends, so on the right and bottom pictures the outer colour lands on
    // the far side.
    lg.setColorAt(reversed ? 1 : 0, p.frameOuter);
    lg.setColorAt(reversed ? 0 : 1, p.frameInner);
    g.fillRect(img.rect(), lg);
    return img;
}

QImage corner(const Palette& p, int size, bool right, bool bottom) {
    QImage img(size, size, QImage::Format_RGB32);
    QPainter g(&img);
    // The gradient centre is the corner facing the frame's inside. For top-left (right and bottom
    // false) it is (size, size), and the colour reaches frameOuter at radius size, near the
    // picture's outer corner.
    const QPointF inner(right ? 0 : size, bottom ? 0 : size);
    QRadialGradient rg(inner, size);
    rg.setColorAt(0, p.frameInner);
    rg.setColorAt(1, p.frameOuter);
    g.fillRect(img.rect(), rg);
    return img;
}

// t is the frame thickness in pixels: edges are t×32 or 32×t tiles, corners t×t. Names are prefix
// plus part, for example "text-top-left.bmp".
void frame(const Palette& p, const QString& dir, const char* prefix, int t) {
    const QString pre = QLatin1String(prefix);
    auto name = [&pre](const char* part) { return (pre + QLatin1String(part)).toLatin1(); };
    save(edge(p, t, 32, true, false), dir, name("-left.bmp").constData());
    save(edge(p, t, 32, true, true), dir, name("-right.bmp").constData());
    save(edge(p, 32, t, false, false), dir, name("-top.bmp").constData());
    save(edge(p, 32, t, false, true), dir, name("-bottom.bmp").constData());
    save(corner(p, t, false, false), dir, name("-top-left.bmp").constData());
    save(corner(p, t, true, false), dir, name("-top-right.bmp").constData());
    save(corner(p, t, false, true), dir, name("-bottom-left.bmp").constData());
    save(corner(p, t, true, true), dir, name("-bottom-right.bmp").constData());
}

// 0 closed sub-folder, 1 page, 2 open sub-folder, 3 open book, 4 closed book.
QImage icon(const Palette& p, int kind) {
    QImage img(16, 16, QImage::Format_RGB32);
    // Pixels left unpainted keep the mask colour.
    img.fill(kMask);
    QPainter g(&img);
    g.setPen(p.iconLine);
    switch (kind) {
    case 0:
    case 2:
        g.setBrush(p.iconFill);
        // Folder body and tab. The open folder (kind 2) adds a lighter slanted flap over the
        // front.
        g.drawRect(1, 4, 13, 9);
        g.drawRect(1, 2, 5, 2);
        if (kind == 2) {
            g.setBrush(p.iconFill.lighter(125));
            g.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
        }
        break;
    case 1:
        g.setBrush(p.iconPage);
        g.drawRect(3, 1, 9, 13);
        // Four text lines, at y 4, 6, 8 and 10.
        for (int y = 4; y <= 11; y += 2)
            g.drawLine(5, y, 10, y);
        break;
    case 3:
        g.setBrush(p.iconPage);
        // Two facing pages of an open book, each slanting outward.
        g.drawPolygon(QPolygon({QPoint(0, 3), QPoint(7, 4), QPoint(7, 14), QPoint(0, 13)}));
        g.drawPolygon(QPolygon({QPoint(8, 4), QPoint(15, 3), QPoint(15, 13), QPoint(8, 14)}));
        break;
    default:
        // Kind 4 and any other value: a closed book with a label.
        g.setBrush(p.iconFill);
        g.drawRect(2, 1, 11, 13);
        g.setBrush(p.iconPage);
        g.drawRect(4, 3, 7, 3);
        break;
    }
    g.end();
    // Forced back to the mask colour after painting, whatever the kind, so this corner pixel
    // always holds it.
    img.setPixelColor(15, 15, kMask);
    return img;
}

QImage backdrop(const Palette& p) {
    // A 420×420 tile on the background colour; line motifs use a 3 px pen in backdropMotif.
    QImage img(420, 420, QImage::Format_RGB32);
    img.fill(p.background);
    QPainter g(&img);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(p.backdropMotif, 3));
    g.setBrush(Qt::NoBrush);
    const QPointF c(210, 210);
    if (QLatin1String(p.id) == QLatin1String("sea")) {
        for (int k = 0; k < 5; ++k) {
            QPainterPath wave;
            // Five waves with baselines 130 to 290 in steps of 40. The point at x 0 starts each
            // path and every later point extends it.
            for (int x = 0; x <= 420; x += 3) {
                const double y = 130 + k * 40 + 10 * std::sin(x / 30.0 + k);
                x ? wave.lineTo(x, y) : wave.moveTo(x, y);
            }
            g.drawPath(wave);
        }
    } else if (QLatin1String(p.id) == QLatin1String("night")) {
        // A crescent: a filled disc of radius 120, then a background-coloured disc of radius 110,
        // offset by (55, −35), cuts most of it away.
        g.setBrush(p.backdropMotif);
        g.setPen(Qt::NoPen);
        g.drawEllipse(c, 120, 120);
        g.setBrush(p.background);
        g.drawEllipse(c + QPointF(55, -35), 110, 110);
    } else {
        // Two rings and ten spokes 36° apart, the slice motif of the orange banner.
        g.drawEllipse(c, 150, 150);
        g.drawEllipse(c, 132, 132);
        for (int s = 0; s < 10; ++s) {
            const double a = s * M_PI / 5;
            g.drawLine(c, c + QPointF(130 * std::cos(a), 130 * std::sin(a)));
        }
    }
    return img;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: schemeart OUTDIR\n");
        return 2;
    }
    // Set before the application object exists, so QGuiApplication needs no display; any value
    // already in the environment is replaced.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const Palette palettes[] = {
        {"orange", QColor("#fff3e3"), QColor("#f6d9b4"), QColor("#c4500c"), QColor("#f5a04a"),
         QColor("#ffd27a"), QColor("#d9782c"), QColor("#fbe3c6"), QColor("#8a3b0a"),
         QColor("#f7a440"), QColor("#fffaf2"), QColor("#fbeedd"), QColor("#fff8ee")},
        {"sea", QColor("#eef6fb"), QColor("#cfe3f0"), QColor("#0f4c75"), QColor("#3f8fc0"),
         QColor("#bfe3f7"), QColor("#3c7fa8"), QColor("#dcecf6"), QColor("#154a6e"),
         QColor("#79b6dc"), QColor("#ffffff"), QColor("#e9f3f9"), QColor("#f4f9fc")},
        {"night", QColor("#2b3140"), QColor("#1d212b"), QColor("#0d1020"), QColor("#2a3558"),
         QColor("#f2e7b5"), QColor("#0f1116"), QColor("#2c3340"), QColor("#aeb8c8"),
         QColor("#4b5a78"), QColor("#c9d2de"), QColor("#23272f"), QColor("#1e2228")},
    };
    // Each palette writes into its own sub-folder named by its id, with missing parents created.
    // The text frame is 6 px thick, the contents frame 5 px, and the icons are icon-0.bmp to
    // icon-4.bmp.
    for (const Palette& p : palettes) {
        const QString dir =
            QString::fromLocal8Bit(argv[1]) + QLatin1Char('/') + QLatin1String(p.id);
        QDir().mkpath(dir);
        save(dock(p), dir, "dock.bmp");
        save(banner(p), dir, "banner.bmp");
        frame(p, dir, "text", 6);
        frame(p, dir, "contents", 5);
        for (int i = 0; i < 5; ++i)
            save(icon(p, i), dir, QByteArray("icon-" + QByteArray::number(i) + ".bmp").constData());
        save(backdrop(p), dir, "backdrop.bmp");
    }
    return 0;
}
