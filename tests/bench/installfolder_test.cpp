#include "bench/installfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Under `root`: a whole install folder, one without scripts/, one without the
// game, and a plain folder.
void MakeFolders(const fs::path& root) {
    fs::remove_all(root);
    for (const char* folder : {"install/scripts", "noscripts", "nogame/scripts", "plain"})
        fs::create_directories(root / folder);
    std::ofstream(root / "install/zandrift") << "game";
    std::ofstream(root / "noscripts/zandrift") << "game";
}

struct Case {
    const char* what;
    const char* dir;           // --dir's value; empty: not given
    const char* current;       // the current folder, under the root
    const char* expected;      // the folder taken, under the root; null: refused
    const char* message = "";  // a part of the refusal
};

}  // namespace

// The folder --dir names (relative to the current folder, or absolute),
// else the current folder. A folder without the game or its scripts is
// refused with the reason; with no --dir the reason says how to name one.
TEST(InstallFolder, NamedByDirOrTheCurrentFolder) {
    const fs::path root = fs::absolute("installfolder");
    MakeFolders(root);
    const std::string absolute = (root / "install").string();
    const Case cases[] = {
        {"--dir relative", "install", "", "install"},
        {"--dir absolute", absolute.c_str(), "plain", "install"},
        {"--dir relative to the current folder", "../install", "plain", "install"},
        {"current folder", "", "install", "install"},
        {"no scripts", "noscripts", "", nullptr, "it holds no scripts folder"},
        {"no game", "nogame", "", nullptr, "it holds no zandrift executable"},
        {"no such folder", "missing", "", nullptr, "missing is not an install folder: it is no folder"},
        {"current folder is none", "", "plain", nullptr, "name one with --dir <folder>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::current_path(root / c.current);
        fs::path folder;
        std::string error;
        const bool found = bench::FindInstallFolder(c.dir, folder, &error);
        fs::current_path(root.parent_path());
        if (c.expected == nullptr) {
            EXPECT_FALSE(found);
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(found) << error;
        EXPECT_EQ(folder, root / c.expected);
    }
}

// A track is a file of the install folder entered: a folder of that name
// or a missing file is refused, naming the track and the folder.
TEST(InstallFolder, ATrackIsAFileOfTheFolder) {
    const fs::path root = fs::absolute("installfolder");
    MakeFolders(root);
    fs::create_directories(root / "install/tracks/folder.tra");
    std::ofstream(root / "install/tracks/short.tra") << "track";
    fs::current_path(root / "install");
    std::string error;
    EXPECT_TRUE(bench::HasTrack("tracks/short.tra", &error)) << error;
    for (const char* track : {"tracks/none.tra", "tracks/folder.tra"}) {
        EXPECT_FALSE(bench::HasTrack(track, &error));
        EXPECT_EQ(error, "no track " + std::string(track) + " in " + (root / "install").string());
    }
    fs::current_path(root.parent_path());
}
