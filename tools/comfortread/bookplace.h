// Where the comfortable-reading program opens a book: the position token it was started with, or
// the place where the reader stopped last time, kept in the book's user folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The launcher's four arguments: "?", the path of "book.txt", the token ("NULL" when none) and the
// user folder. Texts Windows-1251.
struct ComfortArgs {
    std::string bookText;
    std::string token;
    std::string userFolder;
};

// The arguments after the program name; nothing when there are not four.
std::optional<ComfortArgs> parseComfortArgs(int argc, const char* const* argv);

// A token is the decimal byte offset in "book.txt" where a contents entry's caption line starts.
// Nothing for "NULL", an empty token, anything that is not a number, or an offset past the text.
std::optional<long long> tokenOffset(std::string_view token, long long textSize);

// The kept place and type size: "comfort.ini" in the user folder, section [Reading].
struct KeptPlace {
    long long position = 0; // byte offset of the top of the page
    int typeSize = 0;       // points; 0: not kept
};
std::string keptPlaceFile(const std::string& userFolder);
KeptPlace readKeptPlace(const std::string& userFolder);
bool writeKeptPlace(const std::string& userFolder, const KeptPlace& place);
