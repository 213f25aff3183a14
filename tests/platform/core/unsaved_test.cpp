#include "platform/core/unsaved.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/temp_tree.h"
#include "platform/core/dynlib.h"
#include "platform/core/log.h"

namespace platform {
namespace {

using zd_test::TempTree;

std::vector<std::string> g_logged;

void Record(std::string_view text) {
    g_logged.emplace_back(text);
}

// Each case starts from an empty list and records what reaches the log.
class UnsavedTest : public testing::Test {
protected:
    void SetUp() override {
        ForgetUnsavedFiles();
        g_logged.clear();
        SetLogWriter(Record);
    }
    void TearDown() override {
        SetLogWriter(nullptr);
        ForgetUnsavedFiles();
    }
    TempTree tree;
};

std::vector<std::string> Paths() {
    std::vector<std::string> paths;
    for (const UnsavedFile& file : UnsavedFiles())
        paths.push_back(file.path);
    return paths;
}

// A file is noted once under its absolute name (however it is spelt), in
// the order of the first notes, with any bytes a name or reason may hold (a
// backslash in a name is a separator); a whole save of it forgets it again.
TEST_F(UnsavedTest, AFileIsNotedOnceAbsoluteAndForgottenWhenSaved) {
    const std::string odd = "odd\tname with\nbreaks.txt";
    EXPECT_TRUE(NoteUnsavedFile(tree.Path("LapTimes/Bike_1.txt"), "Not a directory"));
    EXPECT_TRUE(NoteUnsavedFile(tree.Path(odd), "tab\there, backslash \\ and\nnewline"));
    EXPECT_FALSE(NoteUnsavedFile(tree.AbsolutePath("LapTimes/Bike_1.txt"), "again"));
    EXPECT_FALSE(NoteUnsavedFile(tree.Path("LapTimes\\Bike_1.txt"), "again"));

    const std::vector<UnsavedFile> files = UnsavedFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].path, tree.AbsolutePath("LapTimes/Bike_1.txt"));
    EXPECT_EQ(files[0].reason, "Not a directory");
    EXPECT_EQ(files[1].path, tree.AbsolutePath(odd));
    EXPECT_EQ(files[1].reason, "tab\there, backslash \\ and\nnewline");
    EXPECT_TRUE(IsFileUnsaved(tree.Path(odd)));

    NoteSavedFile(tree.Path("LapTimes/Bike_1.txt"));
    EXPECT_EQ(Paths(), std::vector<std::string>{tree.AbsolutePath(odd)});
    EXPECT_TRUE(NoteUnsavedFile(tree.Path("LapTimes/Bike_1.txt"), "failed again"));
    ForgetUnsavedFiles();
    EXPECT_TRUE(UnsavedFiles().empty());
}

// A results file that cannot be written is reported with its path and why
// the first time, noted until a save succeeds, and reported anew only once
// it fails again after that.
TEST_F(UnsavedTest, AResultsFileThatCannotBeSavedIsReportedOnceWithWhy) {
    tree.Write("LapTimes", "a file where the folder should be");
    tree.MakeDir("results.txt");
    const struct {
        const char* name;
        const char* reason;
    } cases[] = {
        {"LapTimes/Bike_1.txt", "Not a directory"},
        {"results.txt", "Is a directory"},
        {"missing/results.txt", "No such file or directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_logged.clear();
        EXPECT_FALSE(SaveResultFile(tree.Path(c.name), "laps"));
        EXPECT_FALSE(SaveResultFile(tree.Path(c.name), "more laps"));
        EXPECT_EQ(g_logged, std::vector<std::string>{"zandrift: could not save " + tree.AbsolutePath(c.name) +
                                                     ": " + c.reason + "\n"});
        EXPECT_TRUE(IsFileUnsaved(tree.Path(c.name)));
    }
    EXPECT_EQ(UnsavedFiles().size(), std::size(cases));

    // Saved after all: no longer lost; a new failure is a new report.
    std::filesystem::remove(tree.Path("results.txt"));
    EXPECT_TRUE(SaveResultFile(tree.Path("results.txt"), "laps"));
    EXPECT_EQ(tree.Read("results.txt"), "laps");
    EXPECT_FALSE(IsFileUnsaved(tree.Path("results.txt")));
    tree.MakeDir("LapTimes2");
    g_logged.clear();
    EXPECT_FALSE(SaveResultFile(tree.Path("LapTimes2"), "x"));
    EXPECT_EQ(g_logged.size(), 1u);
}

// A file appended to stays lost once a part failed to reach it.
TEST_F(UnsavedTest, AnAppendedFileStaysNotedAfterALaterAppend) {
    tree.MakeDir("ai/Evolution1.txt");
    const SaveOutcome first = AppendNotedFile(tree.Path("ai/Evolution1.txt"), "line 1\n");
    EXPECT_FALSE(first.saved);
    EXPECT_EQ(first.newFailure, "Is a directory");
    EXPECT_EQ(AppendNotedFile(tree.Path("ai/Evolution1.txt"), "line 2\n").newFailure, "");

    std::filesystem::remove(tree.Path("ai/Evolution1.txt"));
    EXPECT_TRUE(AppendNotedFile(tree.Path("ai/Evolution1.txt"), "line 3\n").saved);
    EXPECT_TRUE(AppendNotedFile(tree.Path("ai/Evolution1.txt"), "line 4\n").saved);
    EXPECT_EQ(tree.Read("ai/Evolution1.txt"), "line 3\nline 4\n");
    EXPECT_TRUE(IsFileUnsaved(tree.Path("ai/Evolution1.txt")));
    EXPECT_TRUE(g_logged.empty());  // the caller reports an appended file
}

// A plug-in carries its own copy of this code: what it notes, the game's
// copy sees, and the other way round.
TEST_F(UnsavedTest, AnotherModulesCopySharesTheList) {
    DynamicLibrary module;
    ASSERT_TRUE(module.Open(ZD_UNSAVED_FIXTURE)) << module.Error();
    const auto note = module.Function<int (*)(const char*, const char*)>("zd_fixture_note_unsaved");
    const auto isUnsaved = module.Function<int (*)(const char*)>("zd_fixture_is_unsaved");
    ASSERT_TRUE(note && isUnsaved) << module.Error();

    EXPECT_EQ(note("ai/Evolution_long.nn", "Permission denied"), 1);
    EXPECT_TRUE(IsFileUnsaved("ai/Evolution_long.nn"));
    EXPECT_FALSE(NoteUnsavedFile("ai/Evolution_long.nn", "again"));
    EXPECT_TRUE(NoteUnsavedFile("LapTimes/Bike_2.txt", "Not a directory"));
    EXPECT_EQ(isUnsaved("LapTimes/Bike_2.txt"), 1);
    ForgetUnsavedFiles();
    EXPECT_EQ(isUnsaved("LapTimes/Bike_2.txt"), 0);
}

}  // namespace
}  // namespace platform
