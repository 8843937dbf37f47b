// The book's help. Its help file ("book.hlp" of the working folder) is in a format no program
// here shows; a document of the same name beside it in a format the desktop shows (HTML or PDF)
// is opened instead. Texts are Windows-1251.
#pragma once

#include <string>

enum class HelpCommand {
    Contents, // the help's contents
    Search,   // the help's index (a search with an empty key)
    Context,  // the page of a help context (F1 on a window part)
};

// "book.htm", "book.html" or "book.pdf" beside the help file "book.hlp" (the first readable one),
// empty when there is none.
std::string helpDocument(const std::string& helpFile);

// Opens the help for a command and, for Context, the help context number. The documents shown
// here have no context pages and open at their start; the context is kept for a format that has
// them. Without a document, a message says what is missing.
void openHelp(const std::string& helpFile, HelpCommand command, int context = 0);
