/*
 * Reads every matching file under a folder, in sorted path order, and turns each one into Corpus
 * tokens. HTML pages go through plainText first, while other files go in as they are. addTokens
 * converts each text to upper-case Windows-1251 and appends every word that forEachCountedWord
 * reports. Byte and file counts are summed from the raw file contents, before any conversion.
 */
#include "corpus.h"

#include "platform/text.h"
#include "platform/words.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// UTF-8 text, or Windows-1251 where it is not valid UTF-8 (two pages of the sample book).
void addTokens(Corpus& c, const std::string& utf8) {
    // Text that is not valid UTF-8 is taken to be Windows-1251 already, so it is only upper-cased.
    const std::string text = upperCp1251(isValidUtf8(utf8) ? utf8ToCp1251(utf8) : utf8);
    forEachCountedWord(text, 0, [&](size_t start, size_t len, uint32_t) {
        // Each token is cut from the converted text, so it is upper-case Windows-1251 too.
        c.tokens.push_back(text.substr(start, len));
    });
}

std::vector<fs::path> filesUnder(const fs::path& dir, bool (*take)(const fs::path&)) {
    std::vector<fs::path> files;
    // A missing folder, or a path that is a plain file, gives an empty list, so the readers return
    // an empty Corpus.
    if (!fs::is_directory(dir)) return files;
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file() && take(e.path())) files.push_back(e.path());
    // Sorting makes the token order follow the paths rather than the directory iteration order, so
    // runs over the same files give the same tokens.
    std::sort(files.begin(), files.end());
    return files;
}

// HTML (UTF-8) to plain text: tags dropped (each becomes a space), the common entities and
// numeric references decoded.
std::string plainText(const std::string& html) {
    static const std::map<std::string, unsigned long> kNamed = {
        {"nbsp", 0xA0},    {"amp", '&'},      {"lt", '<'},       {"gt", '>'},
        {"quot", '"'},     {"apos", '\''},    {"laquo", 0xAB},   {"raquo", 0xBB},
        {"mdash", 0x2014}, {"ndash", 0x2013}, {"hellip", 0x2026}};
    std::string out;
    out.reserve(html.size());
    for (size_t i = 0; i < html.size();) {
        const char c = html[i];
        if (c == '<') {
            const size_t end = html.find('>', i);
            // An unclosed '<' ends the text, and everything after it is dropped.
            if (end == std::string::npos) break;
            out += ' ';
            i = end + 1;
        } else if (c == '&') {
            const size_t semi = html.find(';', i);
            // For "&amp;", semi - i is 4 and the name is "amp", giving '&'. A ';' more than 10
            // bytes on is not taken to close an entity.
            if (semi != std::string::npos && semi - i <= 10) {
                const std::string name = html.substr(i + 1, semi - i - 1);
                unsigned long u = 0;
                if (!name.empty() && name[0] == '#')
                    u = name.size() > 1 && (name[1] == 'x' || name[1] == 'X')
                            ? std::strtoul(name.c_str() + 2, nullptr, 16)
                            : std::strtoul(name.c_str() + 1, nullptr, 10);
                else if (auto it = kNamed.find(name); it != kNamed.end())
                    u = it->second;
                // Unknown names and references that parse to 0 leave the '&' as plain text, and
                // scanning goes on after it.
                if (u != 0) {
                    appendUtf8(out, char32_t(u));
                    i = semi + 1;
                    continue;
                }
            }
            out += c;
            ++i;
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

} // namespace

std::string readAll(const fs::path& p) {
    // Binary mode keeps the bytes unchanged, so the UTF-8 check sees the file's own bytes.
    std::ifstream in(p, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

Corpus readCorpus(const fs::path& dir) {
    Corpus c;
    for (const fs::path& p : filesUnder(dir, [](const fs::path& p) {
             return p.extension() == ".html" || p.extension() == ".htm";
         })) {
        const std::string html = readAll(p);
        // The byte count is of the HTML as read, tags included.
        c.bytes += html.size();
        ++c.files;
        addTokens(c, plainText(html));
    }
    return c;
}

Corpus readProse(const fs::path& dir) {
    Corpus c;
    for (const fs::path& p :
         filesUnder(dir, [](const fs::path& p) { return p.extension() != ".dat"; })) {
        const std::string text = readAll(p);
        c.bytes += text.size();
        ++c.files;
        addTokens(c, text);
    }
    return c;
}
