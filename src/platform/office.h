// Handing an HTML page to the word processor (LibreOffice Writer). The page becomes a Writer
// document whose pictures are embedded in it, not linked to files: every picture the page shows
// is put into the page as data before a private, window-less Writer converts it. The document is
// then opened in the user's Writer, which a running Writer takes over. Texts are Windows-1251.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The Debian package that brings the word processor, for the message when there is none.
inline constexpr std::string_view kOfficePackage = "libreoffice-writer";

// The office program ("soffice"): $EBOOK_OFFICE_PROGRAM when set (empty: none), else the first
// of soffice and libreoffice on the PATH. Empty when no word processor is installed.
std::string officeProgram();

// Whether the installed office can show windows (a window-less build only converts).
bool officeHasWindows(const std::string& program);

// The page with every <img src> that names a readable picture inside root replaced by the
// picture's bytes as a data address. A name is resolved against folder (the page's folder), then
// as "image/<file name>" there (where the export copies pictures); names that resolve to nothing
// are listed in missing, each once.
std::string embedPictures(std::string_view html, const std::string& folder, const std::string& root,
                          std::vector<std::string>& missing);

// The page as the converter reads it: UTF-8 with a byte-order mark, every "charset=" saying so.
// Writer applies no <font> element that wraps whole paragraphs, so the look the page is to have
// (CSS declarations, such as "font-family: 'Arial'; font-size: 12pt; color: #000000") goes into
// a style sheet for the body at the head's start, where the page's own style sheets still
// override it.
std::string writerPage(std::string_view html1251, std::string_view bodyStyle1251 = {});

// The CSS declarations of a text look: face, size in points and colour text ("rrggbb"). Quotes
// and other characters that would end the declaration are left out of the face.
std::string bodyStyleOf(std::string_view face1251, int pointSize, std::string_view colourHtml);

struct OfficeRequest {
    std::string html;      // the page to hand over (reader path; cut at "#" already)
    std::string root;      // pictures are read only inside this folder
    std::string outFolder; // where the document is written (ends with a backslash)
    std::string profile;   // native folder of the converter's private settings; empty: default
    std::string bodyStyle; // the page's look for Writer (bodyStyleOf); empty: as the page has it
};

struct OfficeResult {
    enum Kind { Done, NoOffice, Failed } kind = Failed;
    std::string document;             // Done: the document written (reader path)
    std::string message;              // Failed: what went wrong
    std::vector<std::string> missing; // pictures not found, each once
};

// "export.odt" in outFolder, or "export2.odt", "export3.odt", ... when Writer holds the earlier
// ones open (its lock file lies beside them), so a new export never lands in an open document.
std::string officeDocumentPath(const std::string& outFolder);

// Converts synchronously (at most timeoutMs).
OfficeResult convertForWriter(const OfficeRequest& request, int timeoutMs = 180000);

// Converts in the background and calls done on the thread's event loop.
void convertForWriterAsync(const OfficeRequest& request, std::function<void(OfficeResult)> done);

// The arguments that open a document in Writer (a running Writer takes it over).
std::vector<std::string> writerOpenArguments(const std::string& document);
