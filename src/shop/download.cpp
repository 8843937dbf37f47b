#include "shop/download.h"

#include "platform/paths.h"
#include "shop/shopexchange.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

int64_t lengthOf(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 ? int64_t(st.st_size) : -1;
}

bool appendAll(int fd, const std::string& bytes, size_t n) {
    size_t done = 0;
    while (done < n) {
        const ssize_t w = ::write(fd, bytes.data() + done, n - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += size_t(w);
    }
    return true;
}

} // namespace

std::string chunkUrl(const std::string& downloadBase, int32_t id, int64_t len, int32_t bs) {
    return downloadBase + "biblio/getdistr.php?id=" + std::to_string(id) +
           "&len=" + std::to_string(len) + "&bs=" + std::to_string(bs);
}

DownloadOutcome runDownload(T_HTTP& http, const DownloadJob& job, int64_t* heldOut) {
    const std::string native = nativePath(job.file1251);
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(native).parent_path(), ec);
    Fd f;
    f.fd = ::open(native.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (f.fd < 0) return DownloadOutcome::CannotWrite;
    int64_t len = lengthOf(f.fd);
    if (len > job.expected) {
        if (::ftruncate(f.fd, 0) != 0) return DownloadOutcome::CannotWrite;
        len = 0;
    }
    auto report = [&](int64_t held) {
        if (heldOut) *heldOut = held;
        if (job.onProgress) job.onProgress(held);
    };
    report(len);

    const auto oldTrace = http.OnTrace;
    const std::string oldReference = http.Reference;
    DownloadOutcome outcome = DownloadOutcome::Incomplete;
    while (len < job.expected) {
        if (job.cancelled && job.cancelled()) {
            outcome = DownloadOutcome::Cancelled;
            break;
        }
        const int64_t before = len;
        // What arrives includes the envelope; the bar never runs ahead of what the chunk adds.
        const int64_t most = std::min<int64_t>(job.expected, before + kChunkSize);
        const std::function<void(int64_t)> received = [&](int64_t n) {
            report(std::min(before + n, most));
        };
        const std::string url = chunkUrl(job.downloadBase, job.id, len, kChunkSize);
        std::optional<std::string> payload;
        if (job.fetch) {
            payload = job.fetch(url, received);
        } else {
            http.Reference = job.host;
            http.OnTrace = received;
            ShopAnswer answer = shopExchange(http, url);
            http.Reference = oldReference;
            http.OnTrace = oldTrace;
            if (answer.status == ShopStatus::Ok) payload = std::move(answer.payload);
        }
        if (payload && !payload->empty()) {
            const size_t n =
                size_t(std::min<int64_t>(int64_t(payload->size()), job.expected - len));
            if (!appendAll(f.fd, *payload, n)) {
                outcome = DownloadOutcome::CannotWrite;
                break;
            }
        }
        len = lengthOf(f.fd);
        report(len);
        if (len == before) break;
    }
    http.OnTrace = oldTrace;
    if (len == job.expected) outcome = DownloadOutcome::Complete;
    return outcome;
}
