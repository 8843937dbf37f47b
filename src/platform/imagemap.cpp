/*
 * Finds the client-side image maps in an HTML page and answers which link a point on a picture
 * falls on. parse scans the page for map, area and img tags, storing the linked areas of each map
 * under its lower-cased name and the map each picture source uses. hit then looks a picture's src
 * up in the second table and the map name in the first. parse starts by clearing both tables, so
 * hit only sees the last page parsed.
 */
#include "platform/imagemap.h"

#include <QRegularExpression>

namespace {

// Takes the first occurrence of name= in the tag text, with a double-quoted, single-quoted or bare
// value, and returns whichever of the three groups took part. It returns empty when the attribute
// is absent.
QString attribute(const QString& attributes, const char* name) {
    const QRegularExpression re(
        QStringLiteral(R"re(\b%1\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))re")
            .arg(QLatin1String(name)),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(attributes);
    for (int i = 1; i <= 3 && m.hasMatch(); ++i)
        if (m.capturedStart(i) >= 0) return m.captured(i);
    return {};
}

} // namespace

void ImageMaps::clear() {
    m_maps.clear();
    m_imageMap.clear();
}

void ImageMaps::parse(const QString& html) {
    clear();
    static const QRegularExpression tag(QStringLiteral(R"(<(/?)(map|area|img)\b([^>]*)>)"),
                                        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression number(QStringLiteral(R"(-?\d+)"));
    QString open; // the map being read
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString kind = m.captured(2).toLower();
        const QString attrs = m.captured(3);
        if (kind == QLatin1String("map")) {
            // A closing </map>, or a map without a name, empties open, so any area outside a named
            // map is skipped.
            open = m.captured(1).isEmpty() ? attribute(attrs, "name").toLower() : QString();
            if (!open.isEmpty()) m_maps[open]; // a map without areas is still a map
        } else if (kind == QLatin1String("area") && !open.isEmpty()) {
            Area a;
            const QString shape = attribute(attrs, "shape").toLower();
            // Only the prefix of the shape counts. A missing or unrecognised shape is a rectangle.
            a.shape = shape.startsWith(QLatin1String("circ"))   ? Area::Circle
                      : shape.startsWith(QLatin1String("poly")) ? Area::Poly
                      : shape.startsWith(QLatin1String("def"))  ? Area::Default
                                                                : Area::Rect;
            // Every signed integer run is taken, whatever separates them: "10, 20 30,40" gives 10,
            // 20, 30, 40.
            for (auto n = number.globalMatch(attribute(attrs, "coords")); n.hasNext();)
                a.coords.push_back(n.next().captured().toInt());
            a.href = attribute(attrs, "href");
            // An area with no href is dropped, since hit can only report links.
            if (!a.href.isEmpty()) m_maps[open].push_back(std::move(a));
        } else if (kind == QLatin1String("img")) {
            // Most pictures name no map (a page with hits marked has two arrows a hit): the
            // plain test spares them the attribute parser.
            if (!attrs.contains(QLatin1String("usemap"), Qt::CaseInsensitive)) continue;
            QString use = attribute(attrs, "usemap");
            if (use.startsWith(QLatin1Char('#'))) use.remove(0, 1);
            const QString src = attribute(attrs, "src");
            // The first picture with a given src keeps its map; later duplicates are ignored.
            if (!use.isEmpty() && !src.isEmpty() && !m_imageMap.contains(src))
                m_imageMap.insert(src, use.toLower());
        }
    }
}

bool ImageMaps::Area::contains(QPoint p) const {
    // A missing coordinate reads as 0.
    const auto c = [this](std::size_t i) { return i < coords.size() ? coords[i] : 0; };
    switch (shape) {
    case Default:
        return true;
    case Rect:
        // Corners may come in either order (30,40,10,20 equals 10,20,30,40), and the edges are
        // inclusive.
        return coords.size() >= 4 && p.x() >= std::min(c(0), c(2)) &&
               p.x() <= std::max(c(0), c(2)) && p.y() >= std::min(c(1), c(3)) &&
               p.y() <= std::max(c(1), c(3));
    case Circle: {
        if (coords.size() < 3) return false;
        // Squares are taken in long long so large coordinates cannot overflow int; the rim counts
        // as inside.
        const long long dx = p.x() - c(0), dy = p.y() - c(1), r = c(2);
        return dx * dx + dy * dy <= r * r;
    }
    case Poly: {
        // Even-odd rule over the vertices (x1, y1, x2, y2, ...).
        const std::size_t n = coords.size() / 2;
        bool inside = false;
        // The n >= 3 test keeps the loop from running when j = n - 1 would wrap. An edge is only
        // crossed when its ends lie on opposite sides of p.y(), so yj - yi is never zero in the
        // division.
        for (std::size_t i = 0, j = n - 1; n >= 3 && i < n; j = i++) {
            const double xi = c(2 * i), yi = c(2 * i + 1), xj = c(2 * j), yj = c(2 * j + 1);
            if ((yi > p.y()) != (yj > p.y()) && p.x() < (xj - xi) * (p.y() - yi) / (yj - yi) + xi)
                inside = !inside;
        }
        return inside;
    }
    }
    return false;
}

// Returns the href of the first area in page order that contains the point. A default area
// therefore shadows every area after it. The result is empty when the picture has no map, the map
// was never defined, or no area holds the point.
QString ImageMaps::hit(const QString& imageSource, QPoint point) const {
    const auto name = m_imageMap.constFind(imageSource);
    if (name == m_imageMap.constEnd()) return {};
    const auto map = m_maps.constFind(*name);
    if (map == m_maps.constEnd()) return {};
    for (const Area& a : *map)
        if (a.contains(point)) return a.href;
    return {};
}
