// The banner as the game fetches it: the downloaded bytes checked and
// unscrambled, the image made into a texture and drawn on the race screen
// at the place the header gives, in both map modes.
#include <chrono>
#include <thread>

#include "Zandrift/frontend/webbanner.h"
#include "app_support.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char*** argv) {
    fuzz::EnterScratchFolder(*argv);
    fuzz::WriteInput("scripts/empty.lua", "function InitScene() end\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::SilentMessages messages;
    const std::string download(fuzz::Bytes(data, size));
    fuzz::HeadlessApp game;
    game.Start("scripts/empty.lua", "");
    CWebBanner banner;
    banner.SetFetcher([&download](const std::string&, const net::FetchLimits&, const std::atomic<bool>&,
                                  std::string& body) {
        body = download;
        return net::FetchResult::kOk;
    });
    banner.SetDevice(&game.device);
    banner.StartDownload(&game.app, "http://banner.invalid/banner");
    while (banner.IsDownloading())
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    banner.CreateTexture();
    for (int flag : {0, 1})
        banner.Render(0.01f, flag);
    banner.StopDownload();
    return 0;
}
