// HTTP download into memory, bounded in size and time and abortable from
// another thread. The fetch interface is a function object so that callers
// can be tested with a replacement.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <string>

namespace net {

struct FetchLimits {
    std::size_t maxBytes = 1 << 20;  // a longer body is refused
    long totalSeconds = 10;          // the whole transfer, connection included
    long lowSpeedBytes = 64;         // slower than this many bytes per second ...
    long lowSpeedSeconds = 5;        // ... for this long ends the transfer
};

enum class FetchResult {
    kOk,        // the whole body arrived with a success status
    kFailed,    // no connection, an error status, a truncated body or a timeout
    kTooLarge,  // the body is longer than maxBytes
    kAborted,   // the abort flag was set
};

// Fetches `url` into `body` (replaced). `abort` is polled while the transfer
// runs; setting it ends the transfer within about a second.
using Fetcher = std::function<FetchResult(const std::string& url, const FetchLimits& limits,
                                          const std::atomic<bool>& abort, std::string& body)>;

// The libcurl implementation: agent "Zandrift", no proxy, redirects followed.
FetchResult HttpGet(const std::string& url, const FetchLimits& limits, const std::atomic<bool>& abort,
                    std::string& body);

}  // namespace net
