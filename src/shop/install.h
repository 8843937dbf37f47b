// Installing a downloaded book: the download folder and its paths, the machine key check, the
// expansion of the archive into the book folder, the book's ebook.ini key, its registry key and
// its "books.dat" record. Failures come back as a status; the card shows the messages.
#pragma once

#include "shop/booksdat.h"

#include <cstdint>
#include <string>

// Reader paths (Windows-1251, backslashes).
std::string downloadFolder();             // "c:\\talmaran\\download"
std::string downloadTempFile(int32_t id); // "...\\temp\\<id>.bin"
std::string bookFolder(int32_t id);       // "...\\book\\<id>"
std::string booksDatPath();               // "...\\book\\books.dat"

// The machine key "software\\talmaran" opens for writing (created when missing).
bool machineKeyWritable();

// Reads RegKey of [Description] in the book folder's ebook.ini, appends "-biblio", writes it
// back and returns it; empty when the file cannot be written or the key would name another
// registry place (a separator in it).
std::string biblioRegKey(const std::string& bookFolder1251);

enum class InstallError {
    None,
    BadArchive,  // damaged, unsafe or oversized: the download is discarded
    NotABook,    // expanded, but no ebook.ini in it
    CannotWrite, // the book folder, ebook.ini, the registry or "books.dat"
};

struct InstallResult {
    InstallError error = InstallError::None;
    std::string regKey;
};

// Expands the downloaded archive of variant id into its book folder (replacing an earlier copy
// whole, its user folder kept), marks ebook.ini, writes the registry key, and replaces the
// variant's record in "books.dat" by entry (appended last). The record goes in last, so the list
// never shows a book that is not completely installed.
InstallResult installBook(const BookEntry& entry);
