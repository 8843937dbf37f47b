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

// Reads RegKey of [Description] in the book folder's ebook.ini and appends "-biblio"; empty when
// the key would name another registry place (a separator in it).
std::string biblioRegKey(const std::string& bookFolder1251);

// True when the registry key "software\\talmaran\\<key>" belongs to an installed book other than
// the one in bookFolder1251: its book folder is elsewhere and that book's ebook.ini names the key.
bool regKeyOwnedElsewhere(const std::string& key, const std::string& bookFolder1251);

enum class InstallError {
    None,
    BadArchive,     // damaged, unsafe or oversized: the download is discarded
    NoSpace,        // the disk cannot hold the book: the download is kept for the next attempt
    NotABook,       // expanded, but no ebook.ini in it
    BadKey,         // its RegKey cannot name a registry key
    KeyTaken,       // another installed book owns its RegKey
    ListUnreadable, // "books.dat" exists but cannot be read: nothing is installed or written
    CannotWrite,    // the book folder, ebook.ini, the registry or "books.dat"
};

struct InstallResult {
    InstallError error = InstallError::None;
    std::string regKey;
    uint64_t needed = 0, available = 0; // NoSpace: bytes the book takes, bytes the disk has
};

// Expands the downloaded archive of variant id, checks the expanded book (its ebook.ini, its
// RegKey free or already its own), marks its ebook.ini, writes the registry key, and only then
// puts it in place of an earlier copy (whose user folder is merged in, the reader's files
// winning); last it replaces the variant's record in "books.dat" by entry (appended last), so
// the list never shows a book that is not completely installed. A refused install leaves the old
// book, the list and the registry as they were. Installations run one at a time across
// processes; each first removes what a killed one left.
InstallResult installBook(const BookEntry& entry);

enum class RemoveError { None, ListUnreadable, CannotWrite };

// Removes every record of id from "books.dat", then the book's folder and its temporary
// download. The folder is first renamed aside, so a kill midway leaves no half book.
RemoveError removeInstalledBook(int32_t id);
