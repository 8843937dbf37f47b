#include "platform/folderlisting.h"

#include "platform/filestamp.h"
#include "platform/text.h"

#include <dirent.h>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

// One folder's names by their lower-cased Windows-1251 form. Names that are UTF-8 go through
// Windows-1251 (what the reader writes); names that are not (raw Windows-1251 bytes from an old
// archive) are taken as they are.
struct Listing {
    FileStamp stamp;
    bool settled = false; // read after the folder's last change had surely been stamped
    std::unordered_map<std::string, std::string> byLowerName;
};

std::unique_ptr<Listing> readListing(const std::string& dir, const FileStamp& stamp) {
    const timespec start = stampClock();
    DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return nullptr;
    auto listing = std::make_unique<Listing>();
    listing->stamp = stamp;
    listing->settled = settledBefore(stamp, start);
    while (const dirent* e = ::readdir(d)) {
        const std::string_view name(e->d_name);
        if (name == "." || name == "..") continue;
        std::string lowered = lowerCp1251(isValidUtf8(name) ? utf8ToCp1251(name) : std::string(name));
        auto [it, added] = listing->byLowerName.try_emplace(std::move(lowered), name);
        if (!added && name < it->second) it->second = std::string(name);
    }
    ::closedir(d);
    return listing;
}

// Folders of the books open in one session are few; past this many the cache starts afresh.
constexpr size_t kMaxFolders = 256;

std::mutex g_mutex;
std::unordered_map<std::string, std::unique_ptr<Listing>> g_listings;

} // namespace

std::string findIgnoringCase(const std::string& dir, std::string_view component1251) {
    FileStamp stamp;
    if (!stampOf(dir, stamp)) return {};
    const std::string wanted = lowerCp1251(component1251);
    std::lock_guard lock(g_mutex);
    auto it = g_listings.find(dir);
    if (it == g_listings.end() || !it->second->settled || !(it->second->stamp == stamp)) {
        std::unique_ptr<Listing> fresh = readListing(dir, stamp);
        if (!fresh) return {};
        if (it == g_listings.end()) {
            if (g_listings.size() >= kMaxFolders) g_listings.clear();
            it = g_listings.emplace(dir, std::move(fresh)).first;
        } else {
            it->second = std::move(fresh);
        }
    }
    const auto found = it->second->byLowerName.find(wanted);
    return found == it->second->byLowerName.end() ? std::string() : found->second;
}
