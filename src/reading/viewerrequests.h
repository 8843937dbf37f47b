// What to serve when the viewer asks for a picture, a style sheet or a frame source. Pure: the
// caller reads the file and shows the message. Every name a page gives is resolved inside the
// book (or the working folder): a name that leads elsewhere is treated as missing.
#pragma once

#include "reading/contents.h"

#include <string>

struct RequestContext {
    BookLayout layout = BookLayout::SingleStore;
    std::string pagesPath;       // PagesPath, Windows-1251, ending with a backslash
    std::string workingFolder;   // the working folder, Windows-1251, without a trailing backslash
    std::string currentPageName; // page-file layout: the page name shown last
    std::string currentFolder;   // the process's current folder (the book folder), no backslash
};

struct ImageAnswer {
    enum Kind {
        None,     // no stream: the viewer draws its placeholder
        Backdrop, // "test.bmp": the view panel's backdrop bitmap
        File,     // the bytes of `path` (reader path, Windows-1251)
        Missing,  // no stream, and a plain message box whose text is `message`
    };
    Kind kind = None;
    std::string path;
    std::string message;
};

// The image request for source s as the page gives it. In the page-file layout a name is looked
// for beside the page on screen, then under "out\\tree\\", then in the current folder (which
// opening a book makes the book folder); only when all three miss is it Missing.
ImageAnswer mapImageRequest(const std::string& s, const RequestContext& context);

// The stream request for a frame source s: File (open it), Missing (message s) or None (the
// viewer reads s itself beside the frameset: single-store layout).
ImageAnswer mapStreamRequest(const std::string& s, const RequestContext& context);

// A style sheet the page links: File or None (a missing style sheet is not reported; the page
// shows unstyled). Resolved as pictures are.
ImageAnswer mapStyleSheetRequest(const std::string& s, const RequestContext& context);

// The text of a style sheet that the page names as sheetName, with its relative url(...)
// references made relative to the page, since the viewer asks for them by the page.
std::string rebaseStyleSheet(std::string_view css, std::string_view sheetName);

// The pictures (and frames) of the page on screen that could not be found, reported in one
// message per page instead of one box each.
class MissingFiles {
  public:
    // Notes a name; true for the first of a report (the caller schedules the report then).
    bool add(const std::string& name);
    bool empty() const { return m_count == 0; }
    // The first name, and on a second line how many more there are; then starts over.
    std::string takeMessage();

  private:
    std::string m_first;
    int m_count = 0;
};
