#include "platform/net/fetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/support/httpserver.h"

namespace {

using net::FetchResult;
using Clock = std::chrono::steady_clock;

net::FetchLimits ShortLimits(std::size_t maxBytes = 1000) {
    net::FetchLimits limits;
    limits.maxBytes = maxBytes;
    limits.totalSeconds = 3;
    limits.lowSpeedBytes = 1;
    limits.lowSpeedSeconds = 1;
    return limits;
}

FetchResult Get(const std::string& url, std::string& body, const net::FetchLimits& limits = ShortLimits()) {
    std::atomic<bool> abort{false};
    return net::HttpGet(url, limits, abort, body);
}

TEST(HttpGet, FetchesTheWholeBodyAsZandrift) {
    const std::string bytes("adv\0binary\xff\x01", 13);
    TestHttpServer server({.body = bytes});
    std::string body;
    EXPECT_EQ(Get(server.Url(), body), FetchResult::kOk);
    EXPECT_EQ(body, bytes);
    EXPECT_NE(server.Request().find("GET /banner.bin HTTP/1.1\r\n"), std::string::npos);
    EXPECT_NE(server.Request().find("User-Agent: Zandrift\r\n"), std::string::npos);
}

// Every answer that is not a complete body within the bound leaves the body
// empty, whether the server announced the length or not.
TEST(HttpGet, RefusesIncompleteFailedAndOversizedAnswers) {
    const std::string limit(1000, 'b'), over(1001, 'b');
    struct Case {
        const char* name;
        SHttpReply reply;
        FetchResult expected;
    } cases[] = {
        {"exactly the bound", {.body = limit}, FetchResult::kOk},
        {"exactly the bound, no length", {.body = limit, .contentLength = false}, FetchResult::kOk},
        {"one byte over the bound", {.body = over}, FetchResult::kTooLarge},
        {"over the bound, no length", {.body = over, .contentLength = false}, FetchResult::kTooLarge},
        {"not found", {.status = 404, .body = "adv"}, FetchResult::kFailed},
        {"server error", {.status = 500, .body = "adv"}, FetchResult::kFailed},
        {"cut short", {.body = limit, .sent = 600}, FetchResult::kFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer server(c.reply);
        std::string body = "old";
        const FetchResult result = Get(server.Url(), body);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(body.size(), result == FetchResult::kOk ? 1000u : 0u);
    }
}

TEST(HttpGet, ConnectionRefusedFails) {
    std::string body;
    EXPECT_EQ(Get(TestHttpServer::RefusedUrl(), body), FetchResult::kFailed);
    EXPECT_TRUE(body.empty());
}

// A server that stops sending is left by either bound: the low-speed one
// when the total time allows more, the total one otherwise.
TEST(HttpGet, StalledServerEndsByTheTimeBounds) {
    struct Case {
        const char* name;
        long totalSeconds, lowSpeedSeconds;
        int endsWithinSeconds;  // libcurl measures the speed over several seconds
    } cases[] = {{"low speed", 60, 1, 10}, {"total time", 2, 60, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHttpServer server({.body = std::string(100, 'b'), .sent = 10, .stall = true});
        net::FetchLimits limits = ShortLimits();
        limits.totalSeconds = c.totalSeconds;
        limits.lowSpeedSeconds = c.lowSpeedSeconds;
        std::string body;
        const auto start = Clock::now();
        EXPECT_EQ(Get(server.Url(), body, limits), FetchResult::kFailed);
        EXPECT_LT(Clock::now() - start, std::chrono::seconds(c.endsWithinSeconds));
        EXPECT_TRUE(body.empty());
    }
}

TEST(HttpGet, AbortFlagEndsAStalledTransferPromptly) {
    TestHttpServer server({.body = std::string(100, 'b'), .sent = 10, .stall = true});
    net::FetchLimits limits = ShortLimits();
    limits.totalSeconds = 60;
    limits.lowSpeedSeconds = 60;
    std::atomic<bool> abort{false};
    std::string body;
    FetchResult result = FetchResult::kOk;
    std::thread fetch([&] { result = net::HttpGet(server.Url(), limits, abort, body); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto start = Clock::now();
    abort = true;
    fetch.join();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
    EXPECT_EQ(result, FetchResult::kAborted);
    EXPECT_TRUE(body.empty());
}

}  // namespace
