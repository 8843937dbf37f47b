// The chunked download of a variant's archive into its temporary file. The file is the only
// state between attempts: each pass asks the download server for the bytes from the file's
// length on, appends what arrives and reads the length again, so a closed card, a lost
// connection or a killed program resume where the file ends.
#pragma once

#include "platform/http.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

inline constexpr int32_t kChunkSize = 32000;

struct DownloadJob {
    int32_t id = 0;
    int32_t expected = 0;     // the variant's size
    std::string file1251;     // the temporary file (reader path)
    std::string downloadBase; // base URL of the download server, ending with "/"
    std::string host;         // sent as "Host" during the chunk requests
    // Called with the bytes held so far (the file plus what the current request has received).
    std::function<void(int64_t held)> onProgress;
    // Asked before each chunk; true stops the download (the file stays). A chunk under way
    // finishes first: at most one chunk's wait.
    std::function<bool()> cancelled;
    // Runs one chunk's request: the payload, or nullopt when the request failed. received is
    // called with the bytes that have arrived. Without it the chunk goes through http directly,
    // with host as its "Host".
    std::function<std::optional<std::string>(const std::string& url,
                                             const std::function<void(int64_t)>& received)>
        fetch;
};

enum class DownloadOutcome { Complete, Incomplete, Cancelled, CannotWrite };

// Runs the passes until the file holds the expected bytes, a pass adds nothing, or the job is
// cancelled. A file longer than the variant can never complete: it is started again from
// nothing, and no pass appends past the expected size.
DownloadOutcome runDownload(T_HTTP& http, const DownloadJob& job, int64_t* held = nullptr);

// "biblio/getdistr.php?id=%d&len=%d&bs=%d" on the download server.
std::string chunkUrl(const std::string& downloadBase, int32_t id, int64_t len, int32_t bs);
