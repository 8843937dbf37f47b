#include "export/launcher.h"

#include "platform/paths.h"
#include "platform/text.h"

#include <cstdlib>

std::vector<std::string> parseTokens(std::string_view bytes, int entryCount) {
    std::vector<std::string> tokens;
    size_t at = 0;
    while (at < bytes.size() && int(tokens.size()) < entryCount) {
        size_t end = bytes.find('\n', at);
        if (end == std::string_view::npos) end = bytes.size();
        // Read as text: a CR LF line end is a line end, the CR is not part of the token (a lone
        // CR elsewhere stays, as text reading keeps it).
        const size_t stop =
            end > at && end < bytes.size() && bytes[end - 1] == '\r' ? end - 1 : end;
        // A longer line is cut, and the rest of it dropped: it must not shift the later tokens.
        tokens.emplace_back(bytes.substr(at, std::min<size_t>(stop - at, 255)));
        at = end + 1;
    }
    return tokens;
}

void TokenTable::load(const std::string& basePath, int entryCount) {
    m_loaded = true;
    m_tokens.clear();
    std::string bytes;
    if (entryCount > 0 && readFile(basePath + "tok.txt", bytes))
        m_tokens = parseTokens(bytes, entryCount);
}

std::optional<std::string> TokenTable::token(int entry) const {
    if (entry < 0 || entry >= int(m_tokens.size())) return std::nullopt;
    return m_tokens[size_t(entry)];
}

std::vector<std::string> comfortArguments(const std::string& pagesPath,
                                          const std::optional<std::string>& token,
                                          const std::string& userPath) {
    return {"?", pagesPath + "book.txt", token ? *token : std::string("NULL"), userPath};
}

std::string comfortProgram(const std::string& programFolder) {
    if (const char* set = std::getenv("EBOOK_COMFORT_PROGRAM"); set && *set) return readerPath(set);
    return readerPath(programFolder + "/" + std::string(kComfortProgramName));
}
