/*
 * Converts a Scheme to and from a "key = value" text, with pictures travelling as separate BMP
 * files through caller-supplied callbacks. printDescription feeds each field through Printer,
 * which pads keys, hands non-empty pictures to the save callback and writes "-" for empty ones.
 * parseDescription reverses this with one handler per key and fills a local Scheme. It copies that
 * Scheme to out only after the once-only keys, every value and a write-then-parse round trip
 * through the binary scheme format have all passed.
 */
#include "description.h"

#include "platform/text.h"

#include <cstdio>
#include <map>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

namespace {

// Suffixes of the eight frame picture files, in the order of a frame array's slots; the first slot
// of the "text" frame is saved as "text-left.bmp".
const char* const kFrameNames[FramePictures] = {
    "left", "top", "right", "bottom", "top-left", "top-right", "bottom-left", "bottom-right"};

std::string colourText(int32_t c) {
    char buf[16];
    const uint32_t u = uint32_t(c);
    // Values with a non-zero top byte print as all 32 bits in hex; the rest print as #rrggbb with
    // the lowest byte first, so 0x00332211 becomes "#112233".
    if (u >> 24)
        std::snprintf(buf, sizeof buf, "0x%08x", u);
    else
        std::snprintf(buf, sizeof buf, "#%02x%02x%02x", u & 0xff, (u >> 8) & 0xff,
                      (u >> 16) & 0xff);
    return buf;
}

bool parseColour(const std::string& s, int32_t& out) {
    char* end = nullptr;
    // The #rrggbb form is swapped back into the stored order: "#112233" reads as rgb 0x112233 and
    // is stored as 0x332211, which colourText prints again as "#112233".
    if (s.size() == 7 && s[0] == '#') {
        const unsigned long rgb = std::strtoul(s.c_str() + 1, &end, 16);
        // Any character after the hex digits makes the whole colour bad.
        if (*end) return false;
        out = int32_t(((rgb & 0xff) << 16) | (rgb & 0xff00) | ((rgb >> 16) & 0xff));
        return true;
    }
    if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
        const unsigned long v = std::strtoul(s.c_str() + 2, &end, 16);
        // The 0x form takes the value as it is, up to 32 bits.
        if (*end || v > 0xffffffffUL) return false;
        out = int32_t(uint32_t(v));
        return true;
    }
    return false;
}

bool parseInt(const std::string& s, long long lo, long long hi, long long& out) {
    // Needed because strtoll of an empty string consumes nothing and leaves *end at the
    // terminator, which would pass as 0.
    if (s.empty()) return false;
    char* end = nullptr;
    out = std::strtoll(s.c_str(), &end, 10);
    // Trailing characters or a value outside lo..hi reject the number; out may still hold the
    // parsed value.
    return !*end && out >= lo && out <= hi;
}

std::string trimmed(std::string_view s) {
    const size_t first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    // Keeps everything between the first and the last non-blank character; an all-blank text gives
    // an empty string.
    return std::string(s.substr(first, s.find_last_not_of(" \t") + 1 - first));
}

// Splits at any whitespace, so runs of spaces count as one separator and no word is empty.
std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> w;
    for (std::string x; in >> x;)
        w.push_back(x);
    return w;
}

// The layout the font handler in parseDescription expects: size, colour, bold, then the face in
// quotes, converted from Windows-1251 to UTF-8.
std::string fontText(const SchemeFont& f) {
    return std::to_string(f.size) + " " + colourText(f.colour) + " " + std::to_string(f.bold) +
           " \"" + cp1251ToUtf8(f.face) + "\"";
}

// Collects the description text; m_save is held by reference, so the callback must outlive the
// Printer, as it does inside printDescription.
class Printer {
  public:
    explicit Printer(const std::function<void(const std::string&, const std::string&)>& save)
        : m_save(save) {}
    void line(const std::string& key, const std::string& value) {
        m_out += key;
        // Pads keys to column 24 so the "=" signs line up: "banner" (6 characters) gets 18 spaces,
        // and a key of 24 or more characters gets one.
        m_out.append(m_width > key.size() ? m_width - key.size() : 1, ' ');
        m_out += "= " + value + "\n";
    }
    std::string picture(const std::string& bmp, const std::string& name) {
        // An empty picture prints "-" and saves nothing; parseDescription turns "-" back into an
        // empty picture.
        if (bmp.empty()) return "-";
        m_save(name + ".bmp", bmp);
        return name + ".bmp";
    }
    std::string button(const SchemeButton& b, const std::string& name) {
        std::string s;
        // Each uint8_t field is promoted and printed as a number, giving six numbers and then the
        // glyph file: the seven words the button parser counts.
        for (uint8_t v : {b.glyphCount, b.flat, b.noBorder, b.displayMode, b.width, b.height})
            s += std::to_string(v) + " ";
        return s + picture(b.glyph, name);
    }
    std::string frame(const std::array<std::string, FramePictures>& f, const std::string& name) {
        std::string s;
        for (int i = 0; i < FramePictures; ++i)
            s += (i ? " " : "") + picture(f[size_t(i)], name + "-" + kFrameNames[i]);
        return s;
    }
    // Moves the text out, so it is meant to be called once, at the end.
    std::string take() { return std::move(m_out); }

  private:
    const std::function<void(const std::string&, const std::string&)>& m_save;
    std::string m_out;
    size_t m_width = 24;
};

} // namespace

std::string printDescription(
    const Scheme& s,
    const std::function<void(const std::string& name, const std::string& bytes)>& savePicture) {
    Printer p(savePicture);
    // Space-separated colours of a range; an empty range gives an empty value.
    auto colours = [](auto begin, auto end) {
        std::string t;
        for (auto it = begin; it != end; ++it)
            t += (it == begin ? "" : " ") + colourText(*it);
        return t;
    };
    // Lines follow the scheme's field order, although parseDescription accepts keys in any order.
    p.line("caption-font", fontText(s.captionFont));
    p.line("caption-start", colourText(s.captionStart));
    p.line("dock-picture", p.picture(s.dockPicture, "dock"));
    // Each repeated key carries one element; button pictures are numbered from 1.
    for (size_t i = 0; i < s.menuButtons.size(); ++i)
        p.line("menu-button", p.button(s.menuButtons[i], "menu-button-" + std::to_string(i + 1)));
    p.line("banner", p.picture(s.banner, "banner"));
    p.line("banner-height", std::to_string(s.bannerHeight));
    p.line("toolbar-colour", colourText(s.toolbarColour));
    p.line("toolbar-button-height", std::to_string(s.toolbarButtonHeight));
    for (size_t i = 0; i < s.toolButtons.size(); ++i)
        p.line("tool-button", p.button(s.toolButtons[i], "tool-button-" + std::to_string(i + 1)));
    p.line("active-caption-colour", colourText(s.activeCaptionColour));
    p.line("active-caption-font", fontText(s.activeCaptionFont));
    p.line("inactive-caption-colour", colourText(s.inactiveCaptionColour));
    p.line("inactive-caption-font", fontText(s.inactiveCaptionFont));
    p.line("text-background", colourText(s.textBackground));
    p.line("text-font", fontText(s.textFont));
    p.line("text-frame", p.frame(s.textFrame, "text"));
    p.line("contents-font", fontText(s.contentsFont));
    p.line("contents-background", colourText(s.contentsBackground));
    p.line("contents-frame", p.frame(s.contentsFrame, "contents"));
    for (size_t i = 0; i < s.treeIcons.size(); ++i)
        p.line("tree-icon", p.picture(s.treeIcons[i], "icon-" + std::to_string(i)));
    p.line("menu-font", fontText(s.menuFont));
    p.line("menu-colours", colours(s.menuColours.begin(), s.menuColours.end()));
    p.line("tree-selection",
           colourText(s.treeSelectionText) + " " + colourText(s.treeSelectionBackground));
    p.line("caption-stop", colourText(s.captionStop));
    p.line("caption-inactive-start", colourText(s.captionInactiveStart));
    p.line("caption-inactive-stop", colourText(s.captionInactiveStop));
    p.line("caption-text", colourText(s.captionText));
    p.line("caption-inactive-text", colourText(s.captionInactiveText));
    p.line("separator-colours", colours(s.separatorColours.begin(), s.separatorColours.end()));
    p.line("backdrop", p.picture(s.backdrop, "backdrop"));
    p.line("colours", colours(s.colours.begin(), s.colours.end()));
    return p.take();
}

bool parseDescription(
    const std::string& text,
    const std::function<bool(const std::string& name, std::string& bytes)>& readPicture,
    Scheme& out, std::string& error) {
    // Filled here and moved to out only at the end, so a failure leaves out as it was; partly
    // parsed fields and elements added by repeated keys are dropped with it.
    Scheme s;
    // Each helper lambda sets why and returns false on failure; the loop adds the key and the line
    // number.
    std::string why;
    auto picture = [&](const std::string& name, std::string& to) {
        if (name == "-") {
            to.clear();
            return true;
        }
        // The comma expression stores the message and yields false.
        if (!readPicture(name, to)) return why = "cannot read picture " + name, false;
        // The picture must also pass checkBmp, whose Windows-1251 message is converted for the
        // UTF-8 error.
        if (const std::string bad = checkBmp(to); !bad.empty())
            return why = name + ": " + cp1251ToUtf8(bad), false;
        return true;
    };
    auto colour = [&](const std::string& v, int32_t& to) {
        return parseColour(v, to) || (why = "bad colour \"" + v + "\"", false);
    };
    auto colourList = [&](const std::string& v, int32_t* to, size_t n) {
        const auto w = words(v);
        // The count must match exactly: two colours given for a three-colour list fail before any
        // colour is parsed.
        if (w.size() != n) return why = "expected " + std::to_string(n) + " colours", false;
        for (size_t i = 0; i < n; ++i)
            if (!colour(w[i], to[i])) return false;
        return true;
    };
    auto integer = [&](const std::string& v, int32_t& to) {
        long long x;
        // The range check keeps the cast to int32_t exact.
        if (!parseInt(v, INT32_MIN, INT32_MAX, x)) return why = "bad number \"" + v + "\"", false;
        to = int32_t(x);
        return true;
    };
    auto font = [&](const std::string& v, SchemeFont& f) {
        // The face lies between the first and the last quote, so it may itself contain quotes;
        // with only one quote, q2 equals q1.
        const size_t q1 = v.find('"'), q2 = v.rfind('"');
        if (q1 == std::string::npos || q2 == q1) return why = "font: face in quotes missing", false;
        const auto w = words(v.substr(0, q1));
        long long size, bold;
        // Exactly three words before the face: size and bold must be 0..255, and w[1] is the
        // colour, which is parsed last.
        if (w.size() != 3 || !parseInt(w[0], 0, 255, size) || !parseInt(w[2], 0, 255, bold))
            return why = "font: expected size colour bold \"face\"", false;
        bool ok = true;
        f.face = utf8ToCp1251(v.substr(q1 + 1, q2 - q1 - 1), &ok);
        // Faces that Windows-1251 cannot hold, or that are longer than 255 bytes, are refused.
        if (!ok || f.face.size() > 255)
            return why = "font: face not Windows-1251 or too long", false;
        f.size = uint8_t(size);
        f.bold = uint8_t(bold);
        return colour(w[1], f.colour);
    };
    auto button = [&](const std::string& v, SchemeButton& b) {
        const auto w = words(v);
        // Six numbers and then one picture name, as Printer::button writes them.
        if (w.size() != 7) return why = "button: expected 6 numbers and a picture", false;
        uint8_t* fields[] = {&b.glyphCount,  &b.flat,  &b.noBorder,
                             &b.displayMode, &b.width, &b.height};
        for (size_t i = 0; i < 6; ++i) {
            long long x;
            if (!parseInt(w[i], 0, 255, x)) return why = "button: bad number " + w[i], false;
            *fields[i] = uint8_t(x);
        }
        return picture(w[6], b.glyph);
    };
    auto frame = [&](const std::string& v, std::array<std::string, FramePictures>& f) {
        const auto w = words(v);
        // Exactly eight names, one per frame slot; "-" leaves a slot empty.
        if (w.size() != FramePictures) return why = "frame: expected 8 pictures", false;
        for (size_t i = 0; i < w.size(); ++i)
            if (!picture(w[i], f[i])) return false;
        return true;
    };

    using Handler = std::function<bool(const std::string&)>;
    // Keys that must appear exactly once; the seen set refuses a second one, and the check after
    // the loop reports any that are left out.
    const std::map<std::string, Handler> once = {
        {"caption-font", [&](auto& v) { return font(v, s.captionFont); }},
        {"caption-start", [&](auto& v) { return colour(v, s.captionStart); }},
        {"dock-picture", [&](auto& v) { return picture(v, s.dockPicture); }},
        {"banner", [&](auto& v) { return picture(v, s.banner); }},
        {"banner-height", [&](auto& v) { return integer(v, s.bannerHeight); }},
        {"toolbar-colour", [&](auto& v) { return colour(v, s.toolbarColour); }},
        {"toolbar-button-height", [&](auto& v) { return integer(v, s.toolbarButtonHeight); }},
        {"active-caption-colour", [&](auto& v) { return colour(v, s.activeCaptionColour); }},
        {"active-caption-font", [&](auto& v) { return font(v, s.activeCaptionFont); }},
        {"inactive-caption-colour", [&](auto& v) { return colour(v, s.inactiveCaptionColour); }},
        {"inactive-caption-font", [&](auto& v) { return font(v, s.inactiveCaptionFont); }},
        {"text-background", [&](auto& v) { return colour(v, s.textBackground); }},
        {"text-font", [&](auto& v) { return font(v, s.textFont); }},
        {"text-frame", [&](auto& v) { return frame(v, s.textFrame); }},
        {"contents-font", [&](auto& v) { return font(v, s.contentsFont); }},
        {"contents-background", [&](auto& v) { return colour(v, s.contentsBackground); }},
        {"contents-frame", [&](auto& v) { return frame(v, s.contentsFrame); }},
        {"menu-font", [&](auto& v) { return font(v, s.menuFont); }},
        {"menu-colours", [&](auto& v) { return colourList(v, s.menuColours.data(), 4); }},
        {"tree-selection",
         [&](auto& v) {
             // Two colours: the selected item's text, then its background.
             int32_t c[2];
             if (!colourList(v, c, 2)) return false;
             s.treeSelectionText = c[0];
             s.treeSelectionBackground = c[1];
             return true;
         }},
        {"caption-stop", [&](auto& v) { return colour(v, s.captionStop); }},
        {"caption-inactive-start", [&](auto& v) { return colour(v, s.captionInactiveStart); }},
        {"caption-inactive-stop", [&](auto& v) { return colour(v, s.captionInactiveStop); }},
        {"caption-text", [&](auto& v) { return colour(v, s.captionText); }},
        {"caption-inactive-text", [&](auto& v) { return colour(v, s.captionInactiveText); }},
        {"separator-colours", [&](auto& v) { return colourList(v, s.separatorColours.data(), 3); }},
        {"backdrop", [&](auto& v) { return picture(v, s.backdrop); }},
        {"colours",
         [&](auto& v) {
             const auto w = words(v);
             // The list is sized to the words on the line, so the count check inside colourList
             // always matches; an empty value gives no colours.
             s.colours.resize(w.size());
             return colourList(v, s.colours.data(), w.size());
         }},
    };
    // Keys that may repeat; each occurrence appends one element before parsing into it, so the
    // elements keep the order of the lines.
    const std::map<std::string, Handler> repeated = {
        {"menu-button", [&](auto& v) { return button(v, s.menuButtons.emplace_back()); }},
        {"tool-button", [&](auto& v) { return button(v, s.toolButtons.emplace_back()); }},
        {"tree-icon", [&](auto& v) { return picture(v, s.treeIcons.emplace_back()); }},
    };

    std::set<std::string> seen;
    std::istringstream in(text);
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Drops the CR of CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        // Blank lines and lines whose first non-blank character is '#' are skipped; a '#' later in
        // a line is part of the value.
        if (first == std::string::npos || line[first] == '#') continue;
        // The line is split at its first '=', so a value may itself contain '='.
        const size_t eq = line.find('=');
        auto fail = [&](const std::string& m) {
            error = "line " + std::to_string(number) + ": " + m;
            return false;
        };
        if (eq == std::string::npos) return fail("expected key = value");
        const std::string key = trimmed(std::string_view(line).substr(0, eq));
        const std::string value = trimmed(std::string_view(line).substr(eq + 1));
        Handler handler;
        if (auto it = once.find(key); it != once.end()) {
            // insert returns false for a key already seen.
            if (!seen.insert(key).second) return fail(key + " given twice");
            handler = it->second;
        } else if (auto r = repeated.find(key); r != repeated.end()) {
            handler = r->second;
        } else {
            return fail("unknown key " + key);
        }
        if (!handler(value)) return fail(key + ": " + why);
    }
    // std::map iterates alphabetically, so when several keys are missing, the alphabetically first
    // one is named.
    for (const auto& [key, handler] : once)
        if (!seen.count(key)) return error = "missing key " + key, false;
    // What the reader would refuse is refused here already.
    const std::string bytes = writeScheme(s);
    Scheme check;
    // parseScheme's message is Windows-1251 and is converted for the UTF-8 error.
    if (const SchemeStatus st = parseScheme(bytes, check); !st)
        return error = cp1251ToUtf8(st.message), false;
    out = std::move(s);
    return true;
}
