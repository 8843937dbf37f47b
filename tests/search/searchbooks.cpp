/*
 * Sets up a book for search tests: installs a copy of it in dir and copies the two arrow pictures
 * beside it. It then starts the main window with the search commands connected; a restart reuses
 * the copy.
 */
#include "searchbooks.h"

#include "app/Main.h"
#include "search/SearchCommands.h"

#include <filesystem>

std::unique_ptr<TForm1> startSearching(const std::string& book, const TempDir& dir,
                                       const std::string& regKey) {
    installCopy(book, dir, regKey);
    // copy_file with default options fails if the picture already exists, so this runs once per
    // dir.
    for (const char* gif : {"kovrex_left.gif", "kovrex_right.gif"})
        std::filesystem::copy_file(std::string(EBOOK_SOURCE_DIR) + "/samples/program/" + gif,
                                   dir.file(std::string("book/") + gif));
    return restartSearching(dir);
}

std::unique_ptr<TForm1> restartSearching(const TempDir& dir) {
    auto form = startIn(dir);
    connectSearchCommands(*form);
    return form;
}
