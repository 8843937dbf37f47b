// The main window as the program starts it for searching: a copy of an installed sample book
// with the arrow pictures the program keeps in its working folder, and the search commands
// connected.
#pragma once

#include "../app/books.h"

#include <memory>
#include <string>

std::unique_ptr<TForm1> startSearching(const std::string& book, const TempDir& dir,
                                       const std::string& regKey);

// The main window started again on the copy already in dir.
std::unique_ptr<TForm1> restartSearching(const TempDir& dir);
