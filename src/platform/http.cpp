/*
 * Fetches a URL with libcurl and returns the body as a string, throwing HttpError on failure, on a
 * body over 64 MiB or on a status outside 2xx. The transfer runs through a multi handle that waits
 * at most 30 ms per round, so OnIdle can run between steps, while OnTrace reports the bytes
 * received so far. The easy and multi handles are created once per object and reset for each Get.
 * A Basic proxy authorization set beforehand goes only to the proxy.
 */
#include "platform/http.h"

#include <curl/curl.h>

#include <mutex>

namespace {

// No shop answer comes near this; a larger body is refused rather than exhausting memory.
constexpr size_t kMaxBody = size_t(64) << 20;

struct Transfer {
    std::string body;
    bool tooLarge = false;
    const std::function<void(int64_t)>* trace = nullptr;
};

// Appends each chunk curl delivers; the size check comes before the append, so the body never
// grows past kMaxBody.
size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    if (t->body.size() + n > kMaxBody) {
        t->tooLarge = true;
        return 0; // makes curl stop with a write error
    }
    t->body.append(data, n);
    // trace points at OnTrace, a std::function, which is called only when it is set.
    if (*t->trace) (*t->trace)(int64_t(t->body.size()));
    return n;
}

void globalInit() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

std::string base64(std::string_view bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Each whole group of 3 bytes becomes 4 digits: "Man" gives 0x4D616E, which splits into 19,
    // 22, 5 and 46, that is "TWFu".
    for (; i + 2 < bytes.size(); i += 3) {
        const uint32_t v = uint32_t(uint8_t(bytes[i])) << 16 |
                           uint32_t(uint8_t(bytes[i + 1])) << 8 | uint8_t(bytes[i + 2]);
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += digits[v & 63];
    }
    // One or two leftover bytes are padded: "Ma" gives "TWE=", and "M" gives "TQ==".
    if (i < bytes.size()) {
        uint32_t v = uint32_t(uint8_t(bytes[i])) << 16;
        if (i + 1 < bytes.size()) v |= uint32_t(uint8_t(bytes[i + 1])) << 8;
        out += digits[v >> 18];
        out += digits[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? digits[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

T_HTTP::T_HTTP() {
    globalInit();
    m_easy = curl_easy_init();
    m_multi = curl_multi_init();
}

T_HTTP::~T_HTTP() {
    if (m_multi) curl_multi_cleanup(static_cast<CURLM*>(m_multi));
    if (m_easy) curl_easy_cleanup(static_cast<CURL*>(m_easy));
}

void T_HTTP::SetProxyAuthorization(const std::string& user, const std::string& password) {
    Authorization = "Basic " + base64(user + ":" + password);
}

std::string T_HTTP::Get() {
    auto* easy = static_cast<CURL*>(m_easy);
    auto* multi = static_cast<CURLM*>(m_multi);
    if (!easy || !multi) throw HttpError("the HTTP client could not be created");
    // The reset clears the previous request's options, so nothing set for one Get carries into the
    // next.
    curl_easy_reset(easy);

    Transfer t;
    t.trace = &OnTrace;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(easy, CURLOPT_URL, URL.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // A URL with any other scheme fails the transfer.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, long(ConnectTimeout));
    // A transfer that receives nothing for TransferTimeout seconds is given up.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(TransferTimeout));
    // An empty proxy text switches off the environment's proxy variables too.
    curl_easy_setopt(easy, CURLOPT_PROXY, Proxy.c_str());
    // The server's headers and the proxy's are kept apart, so that the proxy's credentials never
    // travel inside a tunnel to the server. The proxy's list goes on an https request's CONNECT
    // and, added to the server's, on a plain http request (which the proxy itself reads): once.
    curl_slist* headers = nullptr;
    curl_slist* proxyHeaders = nullptr;
    // A non-empty Reference replaces the Host header that curl would derive from the URL.
    if (!Reference.empty()) headers = curl_slist_append(headers, ("Host: " + Reference).c_str());
    if (!Proxy.empty() && !Authorization.empty())
        proxyHeaders =
            curl_slist_append(proxyHeaders, ("Proxy-Authorization: " + Authorization).c_str());
    curl_easy_setopt(easy, CURLOPT_HEADEROPT, long(CURLHEADER_SEPARATE));
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_PROXYHEADER, proxyHeaders);

    curl_multi_add_handle(multi, easy);
    CURLcode result = CURLE_OK;
    bool done = false;
    // Each round runs perform, collects the done message, then waits at most 30 ms for activity
    // and gives OnIdle a turn.
    while (!done) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                result = msg->data.result;
                done = true;
            }
        }
        // If running reaches zero without a done message, done stays false, and this is reported
        // as a failure below.
        if (done || running == 0) break;
        curl_multi_poll(multi, nullptr, 0, 30, nullptr);
        if (OnIdle) OnIdle();
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    curl_multi_remove_handle(multi, easy);
    // The lists are detached from the easy handle before they are freed, so the handle keeps no
    // pointer into freed memory.
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(easy, CURLOPT_PROXYHEADER, nullptr);
    curl_slist_free_all(headers);
    curl_slist_free_all(proxyHeaders);

    // The size refusal is checked first, because curl then reports only a generic write error.
    if (t.tooLarge) throw HttpError("the answer is too large");
    // curl fills errorText; when it is empty, the standard text for the result code is used.
    if (!done || result != CURLE_OK)
        throw HttpError(errorText[0] ? errorText : curl_easy_strerror(result));
    if (status < 200 || status >= 300) throw HttpError("HTTP status " + std::to_string(status));
    return std::move(t.body);
}
