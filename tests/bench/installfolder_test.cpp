#include "bench/installfolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/commandwords.h"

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
    std::vector<std::string> words;
    const char* current;            // the current folder, under the root
    const char* expected;           // the folder taken, under the root; null: refused
    std::vector<std::string> left;  // the arguments left to the program
    const char* message = "";       // a part of the refusal
};

}  // namespace

// The folder comes from --dir wherever it stands (relative to the current
// folder, or absolute), else the current folder; the program's own arguments
// are left in their order. A folder without the game or its scripts, and a
// --dir without a folder, are refused with the reason.
TEST(InstallFolder, TakenFromTheArgumentsOrTheCurrentFolder) {
    const fs::path root = fs::absolute("installfolder");
    MakeFolders(root);
    const std::string absolute = (root / "install").string();
    const Case cases[] = {
        {"--dir first", {"bench", "--dir", "install", "60", "long"}, "", "install", {"bench", "60", "long"}},
        {"--dir last", {"bench", "60", "--dir", "install"}, "", "install", {"bench", "60"}},
        {"--dir absolute", {"bench", "--dir", absolute}, "plain", "install", {"bench"}},
        {"--dir relative to the current folder",
         {"bench", "--dir", "../install"},
         "plain",
         "install",
         {"bench"}},
        {"current folder", {"bench", "60"}, "install", "install", {"bench", "60"}},
        {"no scripts", {"bench", "--dir", "noscripts"}, "", nullptr, {}, "no scripts folder"},
        {"no game", {"bench", "--dir", "nogame"}, "", nullptr, {}, "no zandrift executable"},
        {"no such folder", {"bench", "--dir", "missing"}, "", nullptr, {}, "no folder"},
        {"--dir without a folder", {"bench", "60", "--dir"}, "install", nullptr, {}, "--dir needs a folder"},
        {"current folder is none", {"bench", "60"}, "plain", nullptr, {}, "--dir <folder>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::current_path(root / c.current);
        CommandWords args(c.words);
        int argc = args.Count();
        fs::path folder;
        std::string error;
        const bool taken = bench::TakeInstallFolder(argc, args.m_Pointers.data(), folder, &error);
        fs::current_path(root.parent_path());
        if (c.expected == nullptr) {
            EXPECT_FALSE(taken);
            EXPECT_NE(error.find(c.message), std::string::npos) << error;
            continue;
        }
        ASSERT_TRUE(taken) << error;
        EXPECT_EQ(folder, root / c.expected);
        EXPECT_EQ(args.Left(argc), c.left);
        EXPECT_EQ(args.m_Pointers[static_cast<std::size_t>(argc)], nullptr);
    }
}
