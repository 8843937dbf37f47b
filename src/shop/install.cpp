#include "shop/install.h"

#include "platform/archive.h"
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
    TIniFile ini(bookFolder1251 + "\\ebook.ini");
    const std::string key = ini.ReadString("Description", "RegKey", "") + "-biblio";
    if (key.find_first_of("\\/") != std::string::npos) return {};
    if (!ini.WriteString("Description", "RegKey", key)) return {};
    return key;
}

InstallResult installBook(const BookEntry& entry) {
    InstallResult r;
    const std::string book = bookFolder(entry.id);
    const std::string archive = nativePath(downloadTempFile(entry.id));
    std::error_code ec;
    std::filesystem::create_directories(nativePath(downloadFolder() + "\\book"), ec);
    const ArchiveResult expanded = expandArchive(archive, nativePath(book), {"user"});
    if (!expanded) {
        if (expanded.error == ArchiveError::CannotWrite) {
            r.error = InstallError::CannotWrite;
        } else {
            // The download itself is bad: the next attempt must fetch it again, not resume it.
            ::unlink(archive.c_str());
            r.error = InstallError::BadArchive;
        }
        return r;
    }
    if (!fileExists(book + "\\ebook.ini")) {
        r.error = InstallError::NotABook;
        return r;
    }
    r.regKey = biblioRegKey(book);
    ::mkdir(nativePath(book + "\\user").c_str(), 0755);
    TRegistry reg(HKEY_LOCAL_MACHINE);
    if (r.regKey.empty() || !reg.OpenKey("software\\talmaran\\" + r.regKey, true) ||
        !reg.WriteString("BasePath", book + "\\base\\") || !reg.WriteString("IndexFile", "1.htm") ||
        !reg.WriteString("PagesPath", book + "\\") || !reg.WriteString("RootPath", book + "\\") ||
        !reg.WriteString("UserPath", book + "\\user\\")) {
        r.error = InstallError::CannotWrite;
        return r;
    }
    BooksDat list;
    list.load(booksDatPath());
    list.remove(entry.id);
    list.append(entry);
    if (!list.save(booksDatPath())) r.error = InstallError::CannotWrite;
    return r;
}
