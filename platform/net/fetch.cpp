#include "platform/net/fetch.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace net {
namespace {

struct SCurlFree {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

struct STransfer {
    std::string* body;
    std::size_t maxBytes;
    const std::atomic<bool>* abort;
    bool tooLarge = false;
};

// Returning less than offered makes libcurl stop with a write error.
std::size_t Write(char* data, std::size_t size, std::size_t count, void* user) {
    auto* transfer = static_cast<STransfer*>(user);
    const std::size_t bytes = size * count;
    if (bytes > transfer->maxBytes - transfer->body->size()) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body->append(data, bytes);
    return bytes;
}

int Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<STransfer*>(user)->abort->load(std::memory_order_relaxed) ? 1 : 0;
}

// libcurl's global set-up is not thread-safe and must happen once.
void InitialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

FetchResult HttpGet(const std::string& url, const FetchLimits& limits, const std::atomic<bool>& abort,
                    std::string& body) {
    body.clear();
    InitialiseOnce();
    std::unique_ptr<CURL, SCurlFree> curl(curl_easy_init());
    if (!curl) return FetchResult::kFailed;
    STransfer transfer{&body, limits.maxBytes, &abort};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Zandrift");
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, limits.totalSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, Write);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, Progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    const CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK) return FetchResult::kOk;
    body.clear();
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED) return FetchResult::kTooLarge;
    if (code == CURLE_ABORTED_BY_CALLBACK) return FetchResult::kAborted;
    return FetchResult::kFailed;
}

}  // namespace net
