// The reader's help. Its help file ("book.hlp" of the working folder) is in a format no program
// here shows; the help is the reader's guide instead: a book (built by bookmake like any other)
// installed in the folder "guide" beside the help file and read in the reader itself. F1 opens it
// at the section of the window part in focus, found by the help context numbers the windows carry.
// Texts are Windows-1251.
#pragma once

#include <string>
#include <vector>

class QWidget;

enum class HelpCommand {
    Contents, // the guide's contents (its first page)
    Search,   // the search of the guide's words
    Context,  // the section of a help context (F1 on a window part)
};

// The folder of the guide beside the help file (a reader path ending with a separator).
std::string guideFolder(const std::string& helpFile);

// What a reader showing the guide is asked for: "contents", "search" or the context number.
std::string helpRequest(HelpCommand command, int context = 0);

// The environment variable that hands the request to the reader started on the guide.
inline constexpr const char* kHelpRequestVariable = "EBOOK_HELP";

// Starts the reader (this program) on the guide with the request, the scheme folder as its
// command line. Without an installed guide, a message names the folder looked in (with this
// system's separators) and nothing starts.
void openGuide(const std::string& helpFile, const std::string& schemeFolder,
               const std::string& request);

// The help context of a window part (0: none). F1 asks for the context of the part in focus: its
// own, else that of the nearest part around it that has one.
void setHelpContext(QWidget& part, int context);
int helpContextOf(const QWidget* part);
