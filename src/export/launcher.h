// The comfortable-reading launcher: the position tokens of "tok.txt" and the command line of the
// reading program. Everything Windows-1251.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One optional token per contents entry, read once per book.
class TokenTable {
  public:
    // Reads "%stok.txt" of basePath: one line per entry in order, at most entryCount lines, each
    // cut to 255 characters (the rest of a longer line is dropped, so the later lines keep their
    // entries). It is read as text: a line ends at a line feed or at CR LF. A file that cannot
    // be read leaves every entry without a token.
    void load(const std::string& basePath, int entryCount);
    bool loaded() const { return m_loaded; }
    // The token of entry i; nothing past the last line or outside the contents.
    std::optional<std::string> token(int entry) const;

  private:
    bool m_loaded = false;
    std::vector<std::string> m_tokens;
};

// Parses tok.txt bytes as load does.
std::vector<std::string> parseTokens(std::string_view bytes, int entryCount);

// The reading program's arguments, four separate ones: "?", the path of "book.txt" (pagesPath
// followed by "book.txt"), the token (or "NULL"), the user folder.
std::vector<std::string> comfortArguments(const std::string& pagesPath,
                                          const std::optional<std::string>& token,
                                          const std::string& userPath);

// The program "%s\\reader.exe" of the working folder is ours: the reading program beside the
// reader (programFolder, native), or $EBOOK_COMFORT_PROGRAM when that is set.
std::string comfortProgram(const std::string& programFolder);
inline constexpr std::string_view kComfortProgramName = "comfortread";
