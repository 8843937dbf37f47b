#include "shop/install.h"

#include "platform/archive.h"
#include "platform/filelock.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/text.h"

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

std::string downloadFolder() {
    return "c:\\talmaran\\download";
}

std::string downloadTempFile(int32_t id) {
    return downloadFolder() + "\\temp\\" + std::to_string(id) + ".bin";
}

std::string bookFolder(int32_t id) {
    return downloadFolder() + "\\book\\" + std::to_string(id);
}

std::string booksDatPath() {
    return downloadFolder() + "\\book\\books.dat";
}

bool machineKeyWritable() {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    return reg.OpenKey("software\\talmaran", true);
}

std::string biblioRegKey(const std::string& bookFolder1251) {
    const std::string key =
        TIniFile(bookFolder1251 + "\\ebook.ini").ReadString("Description", "RegKey", "") +
        "-biblio";
    if (key.find_first_of("\\/") != std::string::npos) return {};
    return key;
}

bool regKeyOwnedElsewhere(const std::string& key, const std::string& bookFolder1251) {
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (!reg.OpenKeyReadOnly("software\\talmaran\\" + key)) return false;
    const std::string pages = reg.ReadString("PagesPath");
    if (pages.empty() || lowerCp1251(pages) == lowerCp1251(bookFolder1251 + "\\")) return false;
    // A key left behind by a book that is gone is free again.
    const std::string ini = pages + "ebook.ini";
    if (!fileExists(ini)) return false;
    return lowerCp1251(TIniFile(ini).ReadString("Description", "RegKey", "")) == lowerCp1251(key);
}

namespace {

// What a killed installation or list write left in the book folder's parent. Only under the
// installation lock.
void removeLeftovers() {
    removeExpansionLeftovers(nativePath(downloadFolder() + "\\book"));
    removeAtomicWriteLeftovers(nativePath(booksDatPath()));
}

} // namespace

InstallResult installBook(const BookEntry& entry) {
    InstallResult r;
    const std::string book = bookFolder(entry.id);
    const std::string archive = nativePath(downloadTempFile(entry.id));
    std::error_code ec;
    std::filesystem::create_directories(nativePath(downloadFolder() + "\\book"), ec);
    // One installation at a time, across processes: the list is read, changed and written
    // whole, and everything temporary in the folder then belongs to a run that was killed.
    const FileLock lock(nativePath(booksDatPath()));
    if (!lock.held()) {
        r.error = InstallError::CannotWrite;
        return r;
    }
    removeLeftovers();
    BooksDat list;
    if (!list.load(booksDatPath())) {
        r.error = InstallError::ListUnreadable;
        return r;
    }

    // The expanded book is checked and marked before it replaces anything.
    const auto check = [&](const std::string& stagedNative) {
        const std::string staged = readerPath(stagedNative);
        if (!fileExists(staged + "\\ebook.ini")) {
            r.error = InstallError::NotABook;
            return false;
        }
        r.regKey = biblioRegKey(staged);
        if (r.regKey.empty()) {
            r.error = InstallError::BadKey;
            return false;
        }
        if (regKeyOwnedElsewhere(r.regKey, book)) {
            r.error = InstallError::KeyTaken;
            return false;
        }
        ::mkdir(nativePath(staged + "\\user").c_str(), 0755);
        TRegistry reg(HKEY_LOCAL_MACHINE);
        if (!TIniFile(staged + "\\ebook.ini").WriteString("Description", "RegKey", r.regKey) ||
            !folderExists(staged + "\\user") ||
            !reg.OpenKey("software\\talmaran\\" + r.regKey, true) ||
            !reg.WriteString("BasePath", book + "\\base\\") ||
            !reg.WriteString("IndexFile", "1.htm") || !reg.WriteString("PagesPath", book + "\\") ||
            !reg.WriteString("RootPath", book + "\\") ||
            !reg.WriteString("UserPath", book + "\\user\\")) {
            r.error = InstallError::CannotWrite;
            return false;
        }
        return true;
    };
    const ArchiveResult expanded = expandArchive(archive, nativePath(book), {"user"}, {}, check);
    if (!expanded) {
        switch (expanded.error) {
        case ArchiveError::Refused:
            break; // the check said why
        case ArchiveError::NoSpace:
            // The download is sound: it waits for the space.
            r.error = InstallError::NoSpace;
            r.needed = expanded.needed;
            r.available = expanded.available;
            break;
        case ArchiveError::CannotWrite:
            r.error = InstallError::CannotWrite;
            break;
        default:
            // The download itself is bad: the next attempt must fetch it again, not resume it.
            ::unlink(archive.c_str());
            r.error = InstallError::BadArchive;
            break;
        }
        return r;
    }
    list.remove(entry.id);
    list.append(entry);
    if (!list.save(booksDatPath())) r.error = InstallError::CannotWrite;
    return r;
}

RemoveError removeInstalledBook(int32_t id) {
    const std::string books = nativePath(downloadFolder() + "\\book");
    const FileLock lock(nativePath(booksDatPath()));
    if (!lock.held()) return RemoveError::CannotWrite;
    removeLeftovers();
    BooksDat list;
    if (!list.load(booksDatPath())) return RemoveError::ListUnreadable;
    list.remove(id);
    if (!list.save(booksDatPath())) return RemoveError::CannotWrite;
    // Aside first under a leftover's name: a kill midway leaves what the next run removes.
    const std::string folder = nativePath(bookFolder(id));
    std::string aside = books + "/." + std::to_string(id) + ".old-XXXXXX";
    if (folderExists(bookFolder(id)) && ::mkdtemp(aside.data()) && ::rmdir(aside.c_str()) == 0 &&
        ::rename(folder.c_str(), aside.c_str()) == 0) {
        std::error_code ec;
        std::filesystem::remove_all(aside, ec);
    }
    ::unlink(nativePath(downloadTempFile(id)).c_str());
    return RemoveError::None;
}
