/*
 * Reads and writes the binary scheme file as one flat little-endian run of fields in a fixed
 * order, with no header. SchemeReader walks the bytes with a sticky error: the first field that
 * does not fit records a message naming the field and its offset, and every later read returns
 * zero or empty without moving. parseScheme reads every field through it into a local Scheme and
 * hands it over only on success. SchemeWriter emits the same fields in the same order for
 * writeScheme. checkBmp vets each non-empty picture as it is read.
 */
#include "appearance/scheme.h"

#include "platform/text.h"

namespace {

// Assembles four bytes, least significant first: bytes 01 02 03 04 give 0x04030201. The caller
// must already know four bytes remain at at.
uint32_t le32(std::string_view b, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | uint8_t(b[at + size_t(i)]);
    return v;
}
uint16_t le16(std::string_view b, size_t at) {
    return uint16_t(uint8_t(b[at]) | (uint8_t(b[at + 1]) << 8));
}

// Little-endian reads that stop at the first field reaching past the end.
class SchemeReader {
  public:
    explicit SchemeReader(std::string_view bytes) : m_bytes(bytes) {}

    bool failed() const { return !m_error.empty(); }
    const std::string& error() const { return m_error; }
    size_t position() const { return m_pos; }
    bool atEnd() const { return m_pos == m_bytes.size(); }

    // On a short file or after an earlier failure, byte, int32 and text return zero or empty
    // without advancing, so callers read on and test failed() once.
    uint8_t byte(const char* what) {
        if (!need(1, what)) return 0;
        return uint8_t(m_bytes[m_pos++]);
    }
    int32_t int32(const char* what) {
        if (!need(4, what)) return 0;
        const uint32_t v = le32(m_bytes, m_pos);
        m_pos += 4;
        return int32_t(v);
    }
    std::string text(size_t length, const char* what) {
        if (!need(length, what)) return {};
        std::string s(m_bytes.substr(m_pos, length));
        m_pos += length;
        return s;
    }
    // A font record is a size byte, a colour int32, a bold byte, a length byte and that many face
    // bytes: 7 bytes plus the face.
    SchemeFont font(const char* what) {
        SchemeFont f;
        f.size = byte(what);
        f.colour = int32(what);
        f.bold = byte(what);
        const uint8_t length = byte(what);
        f.face = text(length, what);
        return f;
    }
    // A picture is an int32 byte count followed by that many bytes; an error offset points at the
    // count field.
    std::string picture(const char* what) {
        const size_t at = m_pos;
        const int32_t length = int32(what);
        if (failed()) return {};
        if (length < 0) return fail(at, what, w1251("отрицательная длина картинки")), std::string();
        std::string bmp = text(size_t(length), what);
        // A zero length gives an empty picture, meaning none, and skips checkBmp; every non-empty
        // picture must pass it.
        if (failed() || bmp.empty()) return bmp;
        if (const std::string bad = checkBmp(bmp); !bad.empty()) {
            fail(at, what, bad);
            return {};
        }
        return bmp;
    }
    // A count field: not negative, not more than the window can take.
    int count(const char* what, int limit) {
        const size_t at = m_pos;
        const int32_t n = int32(what);
        if (failed()) return 0;
        if (n < 0 || n > limit) {
            fail(at, what,
                 w1251("число ") + std::to_string(n) + w1251(" вне допустимого (0..") +
                     std::to_string(limit) + ")");
            return 0;
        }
        return n;
    }
    SchemeButton button(const char* what) {
        SchemeButton b;
        b.glyphCount = byte(what);
        b.flat = byte(what);
        b.noBorder = byte(what);
        b.displayMode = byte(what);
        b.width = byte(what);
        b.height = byte(what);
        b.glyph = picture(what);
        return b;
    }
    void fail(size_t at, const char* what, const std::string& why) {
        // Only the first error is kept, so the message names the field where the file first went
        // wrong, not a later one that merely read zeros.
        if (failed()) return;
        m_error = w1251(what) + w1251(" (смещение ") + std::to_string(at) + "): " + why;
    }

  private:
    bool need(size_t n, const char* what) {
        if (failed()) return false;
        // m_pos never passes the size, so the subtraction cannot wrap, and a large n read from the
        // file cannot overflow an addition.
        if (m_bytes.size() - m_pos >= n) return true;
        fail(m_pos, what, w1251("файл обрывается"));
        return false;
    }

    std::string_view m_bytes;
    size_t m_pos = 0;
    std::string m_error;
};

// Appends the fields to one growing string in reader order; it never fails and checks no limits.
class SchemeWriter {
  public:
    void byte(uint8_t v) { m_out += char(v); }
    void int32(int32_t v) {
        const uint32_t u = uint32_t(v);
        for (int i = 0; i < 4; ++i)
            m_out += char((u >> (8 * i)) & 0xff);
    }
    void font(const SchemeFont& f) {
        byte(f.size);
        int32(f.colour);
        byte(f.bold);
        // The length is one byte, so a face over 255 bytes is cut to 255 and reads back shorter.
        const size_t n = std::min<size_t>(f.face.size(), 255);
        byte(uint8_t(n));
        m_out.append(f.face, 0, n);
    }
    void picture(const std::string& bmp) {
        int32(int32_t(bmp.size()));
        m_out += bmp;
    }
    void button(const SchemeButton& b) {
        for (uint8_t v : {b.glyphCount, b.flat, b.noBorder, b.displayMode, b.width, b.height})
            byte(v);
        picture(b.glyph);
    }
    std::string take() { return std::move(m_out); }

  private:
    std::string m_out;
};

} // namespace

std::string checkBmp(std::string_view b) {
    constexpr size_t kFileHeader = 14;
    // 26 bytes is the 14-byte file header plus the smallest, 12-byte info header, which covers
    // every field the 12-byte branch reads.
    if (b.size() < kFileHeader + 12 || b[0] != 'B' || b[1] != 'M')
        return w1251("картинка не в формате BMP");
    const uint32_t offBits = le32(b, 10);
    const uint32_t header = le32(b, 14);
    int64_t width, height;
    unsigned bits, compression = 0;
    // A 12-byte header holds 16-bit width and height; the longer headers hold 32-bit ones plus a
    // compression field, and must be present in full.
    if (header == 12) {
        width = le16(b, 18);
        height = le16(b, 20);
        bits = le16(b, 24);
    } else if (header == 40 || header == 52 || header == 56 || header == 108 || header == 124) {
        if (b.size() < kFileHeader + header) return w1251("заголовок картинки BMP обрывается");
        width = int32_t(le32(b, 18));
        height = int32_t(le32(b, 22));
        bits = le16(b, 28);
        compression = le32(b, 30);
    } else {
        return w1251("неизвестный заголовок картинки BMP");
    }
    // A negative height marks rows stored top-down; only its size is checked, and int64 keeps
    // negating the lowest int32 from overflowing.
    if (height < 0) height = -height;
    if (width <= 0 || height == 0 || width > 8192 || height > 8192)
        return w1251("размеры картинки BMP вне допустимых");
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
        return w1251("неизвестная глубина цвета картинки BMP");
    // Because offBits may not pass the size, the subtraction below cannot wrap.
    if (offBits < kFileHeader + header || offBits > b.size())
        return w1251("начало точек картинки BMP вне файла");
    // Uncompressed and bit-field pixels: every row inside the bytes.
    if (compression == 0 || compression == 3) {
        // Rows are padded to 4 bytes: width 10 at 24 bits is (240 + 31) / 32 = 8 words, 32 bytes,
        // so height 5 needs 160 bytes after offBits. Compressed pixels are not measured.
        const uint64_t stride = ((uint64_t(width) * bits + 31) / 32) * 4;
        if (stride * uint64_t(height) > b.size() - offBits)
            return w1251("точки картинки BMP выходят за её длину");
    }
    return {};
}

// Reads every field even after a failure; reads after the first error return zeros and are
// discarded with s.
SchemeStatus parseScheme(std::string_view bytes, Scheme& out, const SchemeLimits& limits) {
    SchemeReader r(bytes);
    Scheme s;
    s.captionFont = r.font("шрифт заголовка окна");
    s.captionStart = r.int32("начальный цвет заголовка окна");
    s.dockPicture = r.picture("картинка полосы меню");
    s.menuButtons.resize(size_t(r.count("число кнопок меню", limits.menuButtons)));
    for (SchemeButton& b : s.menuButtons)
        b = r.button("кнопка меню");
    s.banner = r.picture("картинка над панелью кнопок");
    s.bannerHeight = r.int32("высота картинки над панелью кнопок");
    s.toolbarColour = r.int32("цвет панели кнопок");
    s.toolbarButtonHeight = r.int32("высота кнопок");
    s.toolButtons.resize(size_t(r.count("число кнопок панели", limits.toolButtons)));
    for (SchemeButton& b : s.toolButtons)
        b = r.button("кнопка панели");
    s.activeCaptionColour = r.int32("цвет активной подписи");
    s.activeCaptionFont = r.font("шрифт активной подписи");
    s.inactiveCaptionColour = r.int32("цвет неактивной подписи");
    s.inactiveCaptionFont = r.font("шрифт неактивной подписи");
    s.textBackground = r.int32("фон текста");
    s.textFont = r.font("шрифт текста");
    for (std::string& p : s.textFrame)
        p = r.picture("рамка текста");
    s.contentsFont = r.font("шрифт оглавления");
    s.contentsBackground = r.int32("фон оглавления");
    for (std::string& p : s.contentsFrame)
        p = r.picture("рамка оглавления");
    s.treeIcons.resize(size_t(r.count("число значков оглавления", limits.treeIcons)));
    for (std::string& p : s.treeIcons)
        p = r.picture("значок оглавления");
    s.menuFont = r.font("шрифт меню");
    for (int32_t& c : s.menuColours)
        c = r.int32("цвета меню");
    s.treeSelectionText = r.int32("цвет текста выбранной строки оглавления");
    s.treeSelectionBackground = r.int32("фон выбранной строки оглавления");
    s.captionStop = r.int32("конечный цвет заголовка окна");
    s.captionInactiveStart = r.int32("начальный цвет заголовка неактивного окна");
    s.captionInactiveStop = r.int32("конечный цвет заголовка неактивного окна");
    s.captionText = r.int32("цвет текста заголовка окна");
    s.captionInactiveText = r.int32("цвет текста заголовка неактивного окна");
    for (int32_t& c : s.separatorColours)
        c = r.int32("цвета разделителя меню");
    s.backdrop = r.picture("фоновая картинка");
    s.colours.resize(size_t(r.count("число цветов", limits.colours)));
    for (int32_t& c : s.colours)
        c = r.int32("список цветов");
    // Leftover bytes refuse a file that otherwise parsed, with the offset of the first extra byte.
    if (!r.failed() && !r.atEnd())
        r.fail(r.position(), "конец схемы", w1251("лишние байты после последней записи"));
    // out is assigned only below, so on failure the caller's scheme stays as it was.
    if (r.failed()) return {false, r.error()};
    out = std::move(s);
    return {};
}

// Counts are written as the container sizes without checking limits, so a scheme with 8 tree icons
// is written but refused by parseScheme under the default limit of 7.
std::string writeScheme(const Scheme& s) {
    SchemeWriter w;
    w.font(s.captionFont);
    w.int32(s.captionStart);
    w.picture(s.dockPicture);
    w.int32(int32_t(s.menuButtons.size()));
    for (const SchemeButton& b : s.menuButtons)
        w.button(b);
    w.picture(s.banner);
    w.int32(s.bannerHeight);
    w.int32(s.toolbarColour);
    w.int32(s.toolbarButtonHeight);
    w.int32(int32_t(s.toolButtons.size()));
    for (const SchemeButton& b : s.toolButtons)
        w.button(b);
    w.int32(s.activeCaptionColour);
    w.font(s.activeCaptionFont);
    w.int32(s.inactiveCaptionColour);
    w.font(s.inactiveCaptionFont);
    w.int32(s.textBackground);
    w.font(s.textFont);
    for (const std::string& p : s.textFrame)
        w.picture(p);
    w.font(s.contentsFont);
    w.int32(s.contentsBackground);
    for (const std::string& p : s.contentsFrame)
        w.picture(p);
    w.int32(int32_t(s.treeIcons.size()));
    for (const std::string& p : s.treeIcons)
        w.picture(p);
    w.font(s.menuFont);
    for (int32_t c : s.menuColours)
        w.int32(c);
    // These seven values are read one by one between the menu colours and the separator colours;
    // this list must keep that order.
    for (int32_t c :
         {s.treeSelectionText, s.treeSelectionBackground, s.captionStop, s.captionInactiveStart,
          s.captionInactiveStop, s.captionText, s.captionInactiveText})
        w.int32(c);
    for (int32_t c : s.separatorColours)
        w.int32(c);
    w.picture(s.backdrop);
    w.int32(int32_t(s.colours.size()));
    for (int32_t c : s.colours)
        w.int32(c);
    return w.take();
}
