// The scratch files and folders of the bench programs: made where they
// should be, removed on every ending, SIGTERM included, and a part file that
// takes its target's place only when committed.
#include "bench/scratch.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/embedded.h"
#include "platform/core/paths.h"
#include "platform/core/stopsignals.h"

namespace fs = std::filesystem;

namespace {

std::string Text(const fs::path& file) {
    std::string text;
    platform::ReadFileBytes(file.string(), text);
    return text;
}

// A private TMPDIR for the test, so that what is left there shows.
class BenchScratch : public testing::Test {
protected:
    void SetUp() override {
        m_Temp = fs::absolute("temp");
        fs::remove_all(m_Temp);
        fs::create_directories(m_Temp);
        const char* previous = std::getenv("TMPDIR");
        m_Previous = previous ? previous : "";
        ::setenv("TMPDIR", m_Temp.c_str(), 1);
    }
    void TearDown() override {
        if (m_Previous.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", m_Previous.c_str(), 1);
        platform::ClearStopRequest();
    }
    bool TempIsEmpty() const { return fs::is_empty(m_Temp); }

    fs::path m_Temp;
    std::string m_Previous;
};

// Each folder is new and under TMPDIR, current while entered, and gone with
// everything in it at the end, the previous current folder back.
TEST_F(BenchScratch, FolderIsRemovedWithItsFiles) {
    const fs::path before = fs::current_path();
    {
        bench::CScratchFolder a, b;
        std::string error;
        ASSERT_TRUE(a.Create("bench", &error)) << error;
        ASSERT_TRUE(b.Create("bench", &error)) << error;
        EXPECT_NE(a.Path(), b.Path());
        EXPECT_EQ(a.Path().parent_path(), m_Temp);
        ASSERT_TRUE(a.Enter(&error)) << error;
        EXPECT_EQ(fs::current_path(), a.Path());
        const bench::SEmbeddedFile files[] = {{"scene.lua", "-- a scene\n"},
                                              {"post.x", "xof 0303txt 0032\n"}};
        ASSERT_TRUE(bench::WriteEmbeddedFiles(files, "scenes", &error)) << error;
        EXPECT_EQ(Text("scenes/scene.lua"), "-- a scene\n");
        EXPECT_EQ(Text(a.Path() / "scenes/post.x"), "xof 0303txt 0032\n");
    }
    EXPECT_EQ(fs::current_path(), before);
    EXPECT_TRUE(TempIsEmpty());
}

// A part file lives beside its target under a name of its own, which a
// listing of the target's kind does not show; it replaces the target only
// when committed, and is removed otherwise.
TEST_F(BenchScratch, PartFileTakesTheTargetsPlaceOnlyWhenCommitted) {
    fs::create_directories("TrainingSet");
    std::ofstream("TrainingSet/mine.sav") << "old";
    std::string error;
    std::string part;
    {
        bench::CPartFile file;
        ASSERT_TRUE(file.Create("TrainingSet/mine.sav", &error)) << error;
        part = file.Path();
        EXPECT_TRUE(fs::exists(part));
        EXPECT_EQ(platform::ListDirectory("TrainingSet/*.sav"), std::vector<std::string>{"mine.sav"});
        std::ofstream(part) << "new";
    }
    EXPECT_FALSE(fs::exists(part));
    EXPECT_EQ(Text("TrainingSet/mine.sav"), "old");
    {
        bench::CPartFile file;
        ASSERT_TRUE(file.Create("TrainingSet/mine.sav", &error)) << error;
        std::ofstream(file.Path()) << "new";
        ASSERT_TRUE(file.Commit(&error)) << error;
    }
    EXPECT_EQ(Text("TrainingSet/mine.sav"), "new");
    EXPECT_EQ(platform::ListDirectory("TrainingSet/*"), std::vector<std::string>{"mine.sav"});
}

// A result that could not be saved is known before any work, with the
// target named; nothing is left behind.
TEST_F(BenchScratch, ATargetThatCannotBeSavedIsRefused) {
    fs::create_directories("folder.sav");
    struct Case {
        const char* target;
        bool saved;
    };
    const Case cases[] = {{"out.sav", true}, {"nodir/out.sav", false}, {"folder.sav", false}};
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(bench::CanSaveFile(c.target, &error), c.saved) << c.target;
        if (!c.saved) {
            EXPECT_NE(error.find(c.target), std::string::npos) << error;
        }
    }
    EXPECT_FALSE(fs::exists("out.sav"));
    EXPECT_EQ(platform::ListDirectory("*", true), (std::vector<std::string>{"folder.sav", "temp"}));
}

// SIGTERM while a part file and a scratch folder exist: the program sees the
// stop, both go, and the signal then ends the program.
TEST_F(BenchScratch, StopSignalRemovesThemAndThenEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bench::CScratchFolder folder;
            bench::CPartFile file;
            std::string error;
            if (!folder.Create("bench", &error) || !file.Create("out.sav", &error)) std::exit(3);
            std::ofstream(folder.Path() / "model.x") << "x";
            ::raise(SIGTERM);
            if (!platform::StopRequested()) std::exit(4);
        },
        testing::KilledBySignal(SIGTERM), "");
    EXPECT_TRUE(TempIsEmpty());
    EXPECT_EQ(platform::ListDirectory("*", true), std::vector<std::string>{"temp"});
}

}  // namespace
