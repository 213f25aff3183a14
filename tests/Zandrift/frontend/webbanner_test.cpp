#include "Zandrift/frontend/webbanner.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "platform/core/paths.h"
#include "platform/core/settings.h"
#include "tests/Zandrift/app/appfixture.h"
#include "tests/support/httpserver.h"

namespace {

using Clock = std::chrono::steady_clock;

std::uint32_t Word(const std::string& bytes, std::size_t offset) {
    std::uint32_t word = 0;
    for (int i = 3; i >= 0; --i)
        word = (word << 8) | static_cast<unsigned char>(bytes[offset + i]);
    return word;
}

void Put(std::string& bytes, std::size_t offset, const void* value) {
    std::memcpy(bytes.data() + offset, value, 4);
}

// A 24-bit bottom-up BMP of the size, every pixel grey.
std::string Bmp(int width, int height) {
    const int stride = (width * 3 + 3) & ~3;
    std::string bytes(54 + static_cast<std::size_t>(stride) * height, '\x80');
    std::memset(bytes.data(), 0, 54);
    const std::int32_t fileSize = static_cast<std::int32_t>(bytes.size()), dataOffset = 54, infoSize = 40;
    const std::int32_t planesAndBits = 1 | (24 << 16);
    bytes[0] = 'B';
    bytes[1] = 'M';
    Put(bytes, 2, &fileSize);
    Put(bytes, 10, &dataOffset);
    Put(bytes, 14, &infoSize);
    Put(bytes, 18, &width);
    Put(bytes, 22, &height);
    Put(bytes, 26, &planesAndBits);
    return bytes;
}

// A banner file as a server holds it: mark, header, image, scrambled.
std::string Banner(const SBannerHeader& header, const std::string& image) {
    std::string bytes(kBannerImageOffset, '\0');
    bytes.replace(0, 4, std::string("adv\0", 4));
    const float floats[4] = {header.x, header.y, header.w, header.h};
    for (int i = 0; i < 4; ++i)
        Put(bytes, kBannerHeaderOffset + 4 * i, &floats[i]);
    Put(bytes, 24, &header.nScale);
    Put(bytes, 28, &header.nQuad);
    Put(bytes, 32, &header.nMap);
    bytes += image;
    UnscrambleBanner(bytes);
    return bytes;
}

// Waits for the download thread to hand over or give up.
void WaitForDownload(const CWebBanner& banner) {
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (banner.IsDownloading() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(banner.IsDownloading());
}

// The scrambling's fixed points: word 17 is the first key, keys OR the word
// index into the constant (so bits it already has stay), the header and a
// trailing partial word are never touched.
TEST(UnscrambleBanner, GoldenWords) {
    struct Case {
        std::size_t size, offset;
        std::uint32_t word;
    } cases[] = {
        {72, 68, 0x5A3D96E1},      // k = 17 on a zero word
        {76, 72, 0x5A3DB6E1},      // k = 18
        {1028, 1024, 0x5A3C96E1},  // k = 256: bit 20 is already in the constant
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::string bytes(c.size, '\0');
        UnscrambleBanner(bytes);
        EXPECT_EQ(Word(bytes, c.offset), c.word);
        EXPECT_EQ(bytes.substr(0, 68), std::string(68, '\0'));
        UnscrambleBanner(bytes);
        EXPECT_EQ(bytes, std::string(c.size, '\0'));
    }
}

// A file of 68 bytes and a 3-byte tail has no scrambled word; with one more
// whole word only that word changes.
TEST(UnscrambleBanner, PartialTailWordIsLeftAlone) {
    for (std::size_t size : {71u, 75u}) {
        SCOPED_TRACE(size);
        std::string bytes(size, '\x11');
        UnscrambleBanner(bytes);
        std::string expected(size, '\x11');
        if (size == 75) expected.replace(68, 4, "\xF0\x87\x2C\x4B");  // 0x11111111 ^ 0x5A3D96E1
        EXPECT_EQ(bytes, expected);
    }
}

TEST(ParseBanner, ReadsTheHeaderAndUnscramblesTheImage) {
    const SBannerHeader header{-12.5f, 300, 128, 64, 1, 0, 1};
    std::string bytes = Banner(header, "IMAGE");
    SBannerHeader read;
    ASSERT_TRUE(ParseBanner(bytes, read));
    EXPECT_EQ(std::make_tuple(read.x, read.y, read.w, read.h, read.nScale, read.nQuad, read.nMap),
              std::make_tuple(-12.5f, 300.0f, 128.0f, 64.0f, 1, 0, 1));
    EXPECT_EQ(bytes.substr(kBannerImageOffset), "IMAGE");
}

TEST(ParseBanner, RefusesFilesThatAreNotBannersOrCarryNoImage) {
    const std::string good = Banner({}, "I");
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"the mark only", std::string("adv\0", 4)},
        {"header only", good.substr(0, 36)},
        {"exactly 68 bytes", good.substr(0, 68)},
        {"wrong mark", "adx" + good.substr(3)},
        {"mark without its NUL", "advX" + good.substr(4)},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        SBannerHeader header;
        EXPECT_FALSE(ParseBanner(c.bytes, header));
    }
}

// The whole path on the game's application object: the address from the
// settings file, the download from a local server, the texture and the
// drawing on the race screen.
class WebBannerTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        setenv("XDG_CONFIG_HOME", platform::CurrentFolder().c_str(), 1);
        StartCounting();
    }
    void TearDown() override {
        unsetenv("XDG_CONFIG_HOME");
        AppTest::TearDown();
    }

    void Download(const std::string& file, int mode = 1) {
        TestHttpServer server({.body = file});
        platform::SettingsStore settings;
        settings.SetString(CWebBanner::kSettingsSection, CWebBanner::kAddressNames[mode], server.Url());
        ASSERT_TRUE(settings.Save());
        app.m_WebBanner.StartDownload(&app, mode);
        WaitForDownload(app.m_WebBanner);
        app.m_WebBanner.CreateTexture();
    }

    std::vector<DrawnRectangle> Drawn(int flag) {
        device.ClearCalls();
        device.BeginScene();
        app.m_Draw.BeginScene();
        app.m_WebBanner.Render(0.01f, flag);
        app.m_Draw.EndScene();
        device.EndScene();
        return DrawnRectangles();
    }
};

TEST_F(WebBannerTest, SpriteBannerIsCentredOnItsPlace) {
    Download(Banner({400, 300, 0, 0, 0, 0, 1}, Bmp(100, 50)));
    ASSERT_TRUE(app.m_WebBanner.GetTexture());
    gfx::SurfaceDesc desc;
    app.m_WebBanner.GetTexture()->GetLevelDesc(0, &desc);
    EXPECT_EQ(desc.width, 512);
    EXPECT_EQ(desc.height, 512);
    const std::vector<DrawnRectangle> drawn = Drawn(1);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FLOAT_EQ(drawn[0].x * 640, 350.5f);
    EXPECT_FLOAT_EQ(drawn[0].y * 480, 275.5f);
    EXPECT_FLOAT_EQ(drawn[0].width * 640, 512);
    EXPECT_FLOAT_EQ(drawn[0].z, 0.1f);
    EXPECT_TRUE(Drawn(0).empty());  // map mode on
}

TEST_F(WebBannerTest, ScaledQuadBannerShowsOnlyInMapModeWithMapFlagZero) {
    Download(Banner({400, 300, 160, 60, 1, 1, 0}, Bmp(16, 8)), 0);
    ASSERT_TRUE(app.m_WebBanner.GetTexture());
    EXPECT_TRUE(Drawn(1).empty());
    const std::vector<DrawnRectangle> drawn = Drawn(0);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_FLOAT_EQ(drawn[0].x, 0.5f);
    EXPECT_FLOAT_EQ(drawn[0].y, 0.5f);
    EXPECT_FLOAT_EQ(drawn[0].width, 0.2f);
    EXPECT_FLOAT_EQ(drawn[0].height, 0.1f);
}

// The whole way on the game's own frames: the frame move takes the finished
// download up, the texture holds the unscrambled image (grey inside the
// image, transparent beside it), the race screen draws it and a menu page
// does not. A banner cut short leaves the frames running without one.
class WebBannerFrameTest : public WebBannerTest {
protected:
    // Downloads the file and runs frames of the race screen; the rectangles
    // drawn at the sprite banner's place for (400, 300) and a 4 x 4 image.
    std::vector<DrawnRectangle> RaceFrames(const SHttpReply& reply) {
        TestHttpServer server(reply);
        platform::SettingsStore settings;
        settings.SetString(CWebBanner::kSettingsSection, CWebBanner::kAddressNames[1], server.Url());
        EXPECT_TRUE(settings.Save());
        app.m_WebBanner.StartDownload(&app, 1);
        WaitForDownload(app.m_WebBanner);
        app.CreateMenus(kInterfaceRace);
        std::vector<DrawnRectangle> atBanner;
        for (int frame = 0; frame < 3; ++frame) {
            app.FrameMove(0.01f);
            device.ClearCalls();
            app.OnFrameRender(0, 0.01f);
            for (const DrawnRectangle& drawn : DrawnRectangles())
                if (drawn.x * 640 == 398.5f && drawn.y * 480 == 298.5f) atBanner.push_back(drawn);
        }
        return atBanner;
    }
};

TEST_F(WebBannerFrameTest, TheRaceScreenDrawsTheDownloadedBanner) {
    const std::vector<DrawnRectangle> drawn =
        RaceFrames({.body = Banner({400, 300, 0, 0, 0, 0, 1}, Bmp(4, 4))});
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_FLOAT_EQ(drawn[0].width * 640, 512);
    EXPECT_FLOAT_EQ(drawn[0].z, 0.1f);

    const gfx::TexturePtr& texture = app.m_WebBanner.GetTexture();
    ASSERT_TRUE(texture);
    gfx::LockedRect locked;
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, gfx::Lock::ReadOnly), gfx::kOk);
    const auto texel = [&](int x, int y) {
        std::uint32_t value = 0;
        std::memcpy(&value, static_cast<const char*>(locked.bits) + y * locked.pitch + 4 * x, 4);
        return value;
    };
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(texel(x, y), 0xFF808080u) << x << ", " << y;
    EXPECT_EQ(texel(4, 0), 0u);
    EXPECT_EQ(texel(0, 4), 0u);
    texture->UnlockRect(0);

    app.CreateMenus(kInterfaceEmpty);
    device.ClearCalls();
    app.OnFrameRender(0, 0.01f);
    for (const DrawnRectangle& rectangle : DrawnRectangles())
        EXPECT_FALSE(rectangle.x * 640 == 398.5f && rectangle.y * 480 == 298.5f) << "drawn on a menu page";
}

TEST_F(WebBannerFrameTest, ABannerCutShortLeavesTheRaceRunningWithoutOne) {
    const std::string good = Banner({400, 300, 0, 0, 0, 0, 1}, Bmp(4, 4));
    const int updates = Count("UpdateScene");
    EXPECT_TRUE(RaceFrames({.body = good, .sent = good.size() - 10}).empty());
    EXPECT_FALSE(app.m_WebBanner.GetTexture());
    EXPECT_EQ(Count("UpdateScene"), updates + 3);
    EXPECT_TRUE(boxes.Messages().empty());
}

// The banner is used once: a second poll builds nothing, and after the device
// is destroyed and created again it stays away.
TEST_F(WebBannerTest, BannerIsUsedOnce) {
    Download(Banner({400, 300, 0, 0, 0, 0, 1}, Bmp(4, 4)));
    ASSERT_TRUE(app.m_WebBanner.GetTexture());
    app.m_WebBanner.Release();
    app.m_WebBanner.SetDevice(&device);
    app.m_WebBanner.CreateTexture();
    EXPECT_FALSE(app.m_WebBanner.GetTexture());
    EXPECT_TRUE(Drawn(1).empty());
}

TEST_F(WebBannerTest, NoAddressFetchesNothing) {
    int fetches = 0;
    app.m_WebBanner.SetFetcher(
        [&](const std::string&, const net::FetchLimits&, const std::atomic<bool>&, std::string&) {
            ++fetches;
            return net::FetchResult::kFailed;
        });
    for (int mode : {0, 1, 2})
        app.m_WebBanner.StartDownload(&app, mode);
    app.m_WebBanner.StopDownload();
    EXPECT_EQ(fetches, 0);
}

// Every answer that is not a whole, valid banner leaves the game without one.
TEST(WebBanner, BadAnswersGiveNoBanner) {
    const std::string good = Banner({400, 300, 0, 0, 0, 0, 1}, Bmp(4, 4));
    std::string oversized = Banner({400, 300, 0, 0, 0, 1, 1}, Bmp(4, 4));
    oversized.resize(kBannerBufferSize + 1, '\0');
    struct Case {
        const char* name;
        SHttpReply reply;
    } cases[] = {
        {"stalled", {.body = good, .sent = 100, .stall = true}},
        {"over the buffer", {.body = oversized}},
        {"over the buffer, no length", {.body = oversized, .contentLength = false}},
        {"cut short", {.body = good, .sent = good.size() - 10}},
        {"wrong mark", {.body = "adx" + good.substr(3)}},
        {"no image", {.body = good.substr(0, 68)}},
        {"image the loader cannot read", {.body = Banner({}, "not an image")}},
        {"not found", {.status = 404, .body = good}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gfx::RecordingDevice device{640, 480};
        TestHttpServer server(c.reply);
        CWebBanner banner;
        banner.SetLimits({.totalSeconds = 2, .lowSpeedSeconds = 60});
        banner.SetDevice(&device);
        banner.StartDownload(nullptr, server.Url());
        WaitForDownload(banner);
        banner.CreateTexture();
        EXPECT_FALSE(banner.GetTexture());
    }
    CWebBanner refused;
    refused.StartDownload(nullptr, TestHttpServer::RefusedUrl());
    WaitForDownload(refused);
    refused.CreateTexture();
    EXPECT_FALSE(refused.GetTexture());
}

// The texture waits for both the finished download and a device.
TEST(WebBanner, TextureWaitsForTheDownloadAndTheDevice) {
    std::atomic<bool> release{false};
    CWebBanner banner;
    banner.SetFetcher(
        [&](const std::string&, const net::FetchLimits&, const std::atomic<bool>&, std::string& body) {
            while (!release)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            body = Banner({400, 300, 0, 0, 0, 1, 1}, Bmp(4, 4));
            return net::FetchResult::kOk;
        });
    banner.StartDownload(nullptr, "http://banner.invalid/");
    gfx::RecordingDevice device{640, 480};
    banner.SetDevice(&device);
    banner.CreateTexture();
    EXPECT_FALSE(banner.GetTexture());
    banner.SetDevice(nullptr);
    release = true;
    WaitForDownload(banner);
    banner.CreateTexture();
    EXPECT_FALSE(banner.GetTexture());
    banner.SetDevice(&device);
    banner.CreateTexture();
    EXPECT_TRUE(banner.GetTexture());
}

TEST(WebBanner, ExitAbortsARunningDownloadPromptly) {
    TestHttpServer server({.body = std::string(1000, 'b'), .sent = 10, .stall = true});
    auto banner = std::make_unique<CWebBanner>();
    banner->StartDownload(nullptr, server.Url());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_TRUE(banner->IsDownloading());
    const auto start = Clock::now();
    banner.reset();
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(2));
}

}  // namespace
