#include "platform/core/paths.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fixtures/temp_tree.h"

namespace platform {
namespace {

using zd_test::TempTree;

// Reads a whole stream one way or the other: stdio hands the text stream
// different request sizes for fread and fgetc.
std::string ReadWithFread(std::FILE* file) {
    std::string out;
    char chunk[4096];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        out.append(chunk, got);
    return out;
}

std::string ReadWithGetc(std::FILE* file) {
    std::string out;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        out += static_cast<char>(c);
    return out;
}

std::string ReadLine(std::FILE* file) {
    char line[256];
    return std::fgets(line, sizeof line, file) != nullptr ? std::string(line) : std::string("<eof>");
}

class PathsTest : public testing::Test {
protected:
    TempTree tree;
};

TEST_F(PathsTest, ResolvesComponentsCaseInsensitivelyPreferringExactMatches) {
    tree.Write("tracks/long.tra", "track");
    tree.MakeDir("trainingset");
    tree.Write("Data/one.txt", "1");
    tree.Write("data/two.txt", "2");

    struct Case {
        const char* written;
        const char* resolved;
    };
    const Case cases[] = {
        {"TRACKS\\Long.TRA", "tracks/long.tra"},
        {"tracks\\long.tra", "tracks/long.tra"},
        {"TrainingSet/new.sav", "trainingset/new.sav"},
        {"Tracks/New/Deeper.TRA", "tracks/New/Deeper.TRA"},
        {"Data/one.txt", "Data/one.txt"},
        {"data/two.txt", "data/two.txt"},
        // "data" exists exactly, so it is used even though only "Data" holds one.txt.
        {"data/ONE.txt", "data/ONE.txt"},
        // Two folders match ignoring case: the first in byte order wins.
        {"DATA/One.Txt", "Data/one.txt"},
        {"data//TWO.TXT", "data/two.txt"},
    };
    for (const std::string& prefix : {tree.Root(), tree.AbsolutePath("")}) {
        const std::string base = prefix.back() == '/' ? prefix : prefix + "/";
        for (const Case& c : cases) {
            SCOPED_TRACE(base + c.written);
            EXPECT_EQ(ResolvePath(base + c.written), base + c.resolved);
        }
    }
}

TEST_F(PathsTest, ReportsExistenceThroughResolvedNames) {
    tree.Write("tracks/long.tra", "track");
    struct Case {
        const char* name;
        bool exists;
        bool directory;
    };
    const Case cases[] = {
        {"TRACKS\\LONG.TRA", true, false},
        {"Tracks", true, true},
        {"tracks/", true, true},
        {"tracks/none.tra", false, false},
        {"nothing/long.tra", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileExists(tree.Path(c.name)), c.exists);
        EXPECT_EQ(IsDirectory(tree.Path(c.name)), c.directory);
    }
}

TEST_F(PathsTest, TextReadingTurnsCrLfIntoLfOnly) {
    struct Case {
        const char* label;
        std::string bytes;
        std::string text;
    };
    const std::string longLine(4095, 'x');
    const Case cases[] = {
        {"pairs", "a\r\nb\r\n", "a\nb\n"},
        {"lone CRs stay", "a\rb\r", "a\rb\r"},
        {"CR before a pair", "\r\r\n", "\r\n"},
        {"LF then CR", "x\n\r", "x\n\r"},
        {"empty", "", ""},
        {"zero bytes", std::string("a\0\r\n\0", 5), std::string("a\0\n\0", 4)},
        {"pair across a 4096-byte read", longLine + "\r\ny", longLine + "\ny"},
        {"lone CR at a 4096-byte read", longLine + "\rz", longLine + "\rz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tree.Write("in.txt", c.bytes);
        FilePtr byFread = OpenFile(tree.Path("IN.TXT"), "rt");
        FilePtr byGetc = OpenFile(tree.Path("in.txt"), "rt");
        FilePtr binary = OpenFile(tree.Path("in.txt"), "rb");
        ASSERT_TRUE(byFread && byGetc && binary);
        EXPECT_EQ(ReadWithFread(byFread.get()), c.text);
        EXPECT_EQ(ReadWithGetc(byGetc.get()), c.text);
        EXPECT_EQ(ReadWithFread(binary.get()), c.bytes);
    }
}

TEST_F(PathsTest, TextStreamPositionsAreFileByteOffsets) {
    tree.Write("lines.txt", "ab\r\ncd\r\nef");
    FilePtr file = OpenFile(tree.Path("lines.txt"), "rt");
    ASSERT_TRUE(file);
    std::FILE* f = file.get();

    ASSERT_EQ(std::fseek(f, 0, SEEK_END), 0);
    EXPECT_EQ(std::ftell(f), 10);

    std::rewind(f);
    EXPECT_EQ(ReadLine(f), "ab\n");
    const long second = std::ftell(f);
    EXPECT_EQ(second, 4);
    EXPECT_EQ(ReadLine(f), "cd\n");
    EXPECT_EQ(std::ftell(f), 8);

    ASSERT_EQ(std::fseek(f, second, SEEK_SET), 0);
    EXPECT_EQ(ReadLine(f), "cd\n");

    // Landing on the CR of a pair reads the pair as one LF.
    ASSERT_EQ(std::fseek(f, 2, SEEK_SET), 0);
    EXPECT_EQ(std::fgetc(f), '\n');
    EXPECT_EQ(std::ftell(f), 4);

    ASSERT_EQ(std::fseek(f, -2, SEEK_END), 0);
    EXPECT_EQ(ReadLine(f), "ef");
    EXPECT_EQ(ReadLine(f), "<eof>");
}

TEST_F(PathsTest, SeekingDropsTheByteLookedAtAfterACr) {
    tree.Write("cr.txt", "x\ry");
    FilePtr file = OpenFile(tree.Path("cr.txt"), "rt");
    ASSERT_TRUE(file);
    EXPECT_EQ(std::fgetc(file.get()), 'x');
    EXPECT_EQ(std::fgetc(file.get()), '\r');
    EXPECT_EQ(std::ftell(file.get()), 2);
    ASSERT_EQ(std::fseek(file.get(), 0, SEEK_SET), 0);
    EXPECT_EQ(ReadWithGetc(file.get()), "x\ry");
}

TEST_F(PathsTest, WritingCreatesFilesInExistingFoldersAndNeverTranslates) {
    tree.MakeDir("trainingset");
    {
        FilePtr file = OpenFile(tree.Path("TrainingSet\\New.txt"), "wt");
        ASSERT_TRUE(file);
        std::fputs("a\nb\n", file.get());
    }
    EXPECT_EQ(tree.Entries(), std::vector<std::string>{"trainingset"});
    EXPECT_EQ(tree.Read("trainingset/New.txt"), "a\nb\n");

    // "r+t" reads and writes; it stays a plain file.
    tree.Write("trainingset/both.txt", "a\r\n");
    FilePtr both = OpenFile(tree.Path("trainingset/both.txt"), "r+t");
    ASSERT_TRUE(both);
    EXPECT_EQ(ReadWithFread(both.get()), "a\r\n");

    EXPECT_FALSE(OpenFile(tree.Path("missing/file.txt"), "rt"));
    EXPECT_FALSE(OpenFile(tree.Path("missing.txt"), "rb"));
}

TEST_F(PathsTest, ListsMatchingEntriesSortedByName) {
    for (const char* name : {"b.tra", "A.TRA", "c.Tra", "x.tra.bak", "notes.txt"}) {
        tree.Write(std::string("tracks/") + name, name);
    }
    tree.MakeDir("tracks/sub.tra");
    std::filesystem::create_directory_symlink("sub.tra", tree.Path("tracks/link.tra"));

    struct Case {
        std::string pattern;
        bool folders;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"TRACKS\\*.tra", false, {"A.TRA", "b.tra", "c.Tra"}},
        {"tracks/*.tra", true, {"A.TRA", "b.tra", "c.Tra", "link.tra", "sub.tra"}},
        {"Tracks/?.TRA", false, {"A.TRA", "b.tra", "c.Tra"}},
        {"tracks/*", false, {"A.TRA", "b.tra", "c.Tra", "notes.txt", "x.tra.bak"}},
        {"tracks/*.bak", false, {"x.tra.bak"}},
        {"missing/*.tra", true, {}},
        {"*", true, {"tracks"}},
        {"*", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(ListDirectory(tree.Path(c.pattern), c.folders), c.names);
    }
    EXPECT_EQ(ListDirectory(tree.AbsolutePath("TRACKS/*.TRA")),
              (std::vector<std::string>{"A.TRA", "b.tra", "c.Tra"}));
}

TEST_F(PathsTest, ReadsFilesByteForByte) {
    const std::string bytes("a\r\n\0\xff", 5);
    tree.Write("saves/slot.dat", bytes);
    std::string read = "old";
    ASSERT_TRUE(ReadFileBytes(tree.Path("SAVES\\SLOT.DAT"), read));
    EXPECT_EQ(read, bytes);

    read = "old";
    EXPECT_FALSE(ReadFileBytes(tree.Path("saves/none.dat"), read));
    EXPECT_EQ(read, "old");
}

TEST_F(PathsTest, ReadingRefusesFoldersPipesAndDevices) {
    tree.Write("Scripts/start.lua", "x = 1");
    ASSERT_EQ(mkfifo(tree.Path("pipe").c_str(), 0600), 0) << std::strerror(errno);
    // A folder opened as a file reports a length of LONG_MAX; a pipe without
    // a writer would block the open; /dev/zero never ends.
    const std::string names[] = {
        tree.Path("scripts"), tree.Path("Scripts/"), tree.Path("."), "/", tree.Path("pipe"), "/dev/zero"};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        for (const char* mode : {"rb", "rt", "r+b"})
            EXPECT_FALSE(OpenFile(name, mode)) << mode;
        std::string read = "old";
        EXPECT_FALSE(ReadFileBytes(name, read));
        EXPECT_FALSE(ReadFileText(name, read));
        EXPECT_EQ(read, "old");
    }
    errno = 0;
    EXPECT_FALSE(OpenFile(tree.Path("SCRIPTS"), "rb"));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(OpenFile(tree.Path("scripts/START.LUA"), "rt"));
}

// Entries a save must never be written to, made in the scratch folder: a
// pipe (one without a reader blocked the open for ever; one with a reader
// would take the bytes), a folder, a socket, and a link to the null device
// standing for a device (so that even a faulty writer can only ever touch
// the link, never the device).
class NotRegularTargetsTest : public PathsTest {
protected:
    void SetUp() override {
        ASSERT_EQ(mkfifo(tree.Path("pipe").c_str(), 0600), 0) << std::strerror(errno);
        ASSERT_EQ(mkfifo(tree.Path("read pipe").c_str(), 0600), 0) << std::strerror(errno);
        reader = open(tree.Path("read pipe").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(reader, 0) << std::strerror(errno);
        tree.Write("folder/inside.txt", "kept");
        std::filesystem::create_symlink("/dev/null", tree.Path("null"));
        std::filesystem::create_symlink("folder", tree.Path("folder link"));
        MakeSocket();
    }
    void TearDown() override {
        if (reader >= 0) close(reader);
        if (socketFd >= 0) close(socketFd);
    }
    // A listening socket's entry, when the scratch path fits a socket name.
    void MakeSocket() {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = tree.Path("socket");
        if (path.size() >= sizeof address.sun_path) return;
        std::strcpy(address.sun_path, path.c_str());
        socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(socketFd, 0);
        ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        names.push_back("socket");
    }
    // Each entry is still what it was, and the null device too.
    void ExpectUntouched() {
        namespace fs = std::filesystem;
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(tree.Path("pipe"))));
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(tree.Path("read pipe"))));
        EXPECT_EQ(tree.Read("folder/inside.txt"), "kept");
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(tree.Path("null"))));
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(tree.Path("folder link"))));
        EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null")));
        if (socketFd >= 0) {
            EXPECT_TRUE(fs::is_socket(fs::symlink_status(tree.Path("socket"))));
        }
        char byte = 0;
        EXPECT_EQ(read(reader, &byte, 1), 0) << "nothing reached the pipe's reader";
        std::vector<std::string> entries = tree.Entries();
        std::sort(entries.begin(), entries.end());
        std::vector<std::string> expected = names;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(entries, expected) << "no temporary file is left";
    }

    int reader = -1;
    int socketFd = -1;
    std::vector<std::string> names = {"pipe", "read pipe", "folder", "null", "folder link"};
};

TEST_F(NotRegularTargetsTest, WritingOpensNone) {
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        for (const char* mode : {"wb", "wt", "w+b", "ab", "a+", "r+b"}) {
            errno = 0;
            FilePtr file = OpenFile(tree.Path(name), mode);
            EXPECT_FALSE(file) << mode;
            EXPECT_EQ(errno, name.starts_with("folder") ? EISDIR : EINVAL) << mode;
        }
    }
    EXPECT_FALSE(OpenFile("/dev/null", "ab"));
    ExpectUntouched();
}

TEST_F(NotRegularTargetsTest, AnAtomicWriteReplacesNone) {
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(WriteFileAtomic(tree.Path(name), "record"));
    }
    ExpectUntouched();
    // A regular file still is replaced, and a missing one made.
    ASSERT_TRUE(WriteFileAtomic(tree.Path("folder/inside.txt"), "new"));
    EXPECT_EQ(tree.Read("folder/inside.txt"), "new");
    ASSERT_TRUE(WriteFileAtomic(tree.Path("folder/new.txt"), "made"));
    EXPECT_EQ(tree.Read("folder/new.txt"), "made");
}

TEST_F(PathsTest, StreamLengthOnlyOfRegularFilesKeepingThePosition) {
    tree.Write("ten.txt", "01\r\n456789");
    tree.MakeDir("folder");
    FilePtr binary = OpenFile(tree.Path("ten.txt"), "rb");
    FilePtr text = OpenFile(tree.Path("ten.txt"), "rt");
    FilePtr folder(std::fopen(tree.Path("folder").c_str(), "rb"));  // the plain fopen accepts it
    ASSERT_TRUE(binary && text && folder);
    std::fseek(binary.get(), 3, SEEK_SET);
    EXPECT_EQ(StreamLength(binary.get()), 10);
    EXPECT_EQ(std::fgetc(binary.get()), '\n');
    EXPECT_EQ(StreamLength(text.get()), 10);  // file bytes, CR included
    EXPECT_EQ(std::fgetc(text.get()), '0');
    EXPECT_EQ(StreamLength(folder.get()), -1);
    EXPECT_EQ(StreamLength(nullptr), -1);
}

TEST_F(PathsTest, ReadingStopsAtTheLimitAndTextModeTranslates) {
    tree.Write("data.bin", "a\r\nbcdef");
    std::string read;
    ASSERT_TRUE(ReadFileBytes(tree.Path("data.bin"), read, 4));
    EXPECT_EQ(read, "a\r\nb");
    ASSERT_TRUE(ReadFileBytes(tree.Path("data.bin"), read, 0));
    EXPECT_EQ(read, "");
    ASSERT_TRUE(ReadFileText(tree.Path("DATA.BIN"), read));
    EXPECT_EQ(read, "a\nbcdef");
}

TEST_F(PathsTest, AtomicWriteReplacesTheTargetAndLeavesNoTemporaryFile) {
    ASSERT_TRUE(WriteFileAtomic(tree.Path("slot1.dat"), "first"));
    EXPECT_EQ(tree.Read("slot1.dat"), "first");

    tree.MakeDir("saves");
    tree.Write("saves/slot1.dat", "old");
    ASSERT_TRUE(WriteFileAtomic(tree.Path("SAVES\\Slot1.DAT"), "new contents"));
    EXPECT_EQ(tree.Read("saves/slot1.dat"), "new contents");
    EXPECT_EQ(tree.Entries("saves"), std::vector<std::string>{"slot1.dat"});

    EXPECT_FALSE(WriteFileAtomic(tree.Path("missing/slot1.dat"), "x"));
}

TEST_F(PathsTest, AtomicWriteOverADirectoryFailsAndKeepsIt) {
    tree.Write("saves/slot1.dat/inside.txt", "kept");
    EXPECT_FALSE(WriteFileAtomic(tree.Path("saves/slot1.dat"), "x"));
    EXPECT_EQ(tree.Read("saves/slot1.dat/inside.txt"), "kept");
    EXPECT_EQ(tree.Entries("saves"), std::vector<std::string>{"slot1.dat"});
}

TEST_F(PathsTest, AtomicWriteInAReadOnlyFolderFailsAndKeepsTheOriginal) {
    if (geteuid() == 0) GTEST_SKIP() << "root may write into read-only folders";
    tree.Write("saves/slot1.dat", "original");
    ASSERT_EQ(chmod(tree.Path("saves").c_str(), 0555), 0) << std::strerror(errno);
    EXPECT_FALSE(WriteFileAtomic(tree.Path("saves/slot1.dat"), "replacement"));
    EXPECT_EQ(tree.Read("saves/slot1.dat"), "original");
    EXPECT_EQ(tree.Entries("saves"), std::vector<std::string>{"slot1.dat"});
}

// An entry of any kind is renamed to the first free name beside it; what
// already has one of those names is never replaced, and with every name
// taken, or no entry, nothing moves.
TEST_F(PathsTest, MoveAsideRenamesAnyEntryToAFreeNameReplacingNone) {
    namespace fs = std::filesystem;
    tree.Write("cfg.old", "older");
    const struct {
        const char* kind;
        void (*make)(const std::string& path);
        bool (*check)(const fs::path& moved);
    } kinds[] = {
        {"file", [](const std::string& path) { std::ofstream(path) << "first"; },
         [](const fs::path& moved) { return fs::is_regular_file(fs::symlink_status(moved)); }},
        {"folder",
         [](const std::string& path) {
             fs::create_directory(path);
             std::ofstream(path + "/inside.txt") << "kept";
         },
         [](const fs::path& moved) { return fs::is_regular_file(moved / "inside.txt"); }},
        {"pipe", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); },
         [](const fs::path& moved) { return fs::is_fifo(fs::symlink_status(moved)); }},
        {"dangling link", [](const std::string& path) { fs::create_symlink("nowhere", path); },
         [](const fs::path& moved) { return fs::is_symlink(fs::symlink_status(moved)); }},
    };
    int number = 2;
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.kind);
        kind.make(tree.Path("cfg"));
        const std::string expected = tree.Path("cfg.old." + std::to_string(number++));
        EXPECT_EQ(MoveAside(tree.Path("CFG"), ".old"), expected);  // found whatever its case
        EXPECT_TRUE(kind.check(expected));
        EXPECT_FALSE(fs::exists(fs::symlink_status(tree.Path("cfg"))));
    }
    EXPECT_EQ(tree.Read("cfg.old"), "older");
    EXPECT_EQ(tree.Read("cfg.old.2"), "first");

    errno = 0;
    EXPECT_EQ(MoveAside(tree.Path("cfg"), ".old"), "");
    EXPECT_EQ(errno, ENOENT);

    while (number <= 99)
        tree.Write("cfg.old." + std::to_string(number++), "taken");
    tree.Write("cfg", "last");
    EXPECT_EQ(MoveAside(tree.Path("cfg"), ".old"), "");
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(tree.Read("cfg"), "last");
    EXPECT_EQ(tree.Read("cfg.old.99"), "taken");
}

// A finished file takes its target's place; what is not a regular file is
// neither moved nor replaced nor removed.
TEST_F(PathsTest, RenamingAndRemovingTouchRegularFilesOnly) {
    tree.Write("ai/new.nn.part", "learnt");
    tree.Write("ai/new.nn", "older");
    ASSERT_TRUE(RenameFile(tree.Path("AI/new.nn.part"), tree.Path("ai/NEW.nn")));
    EXPECT_EQ(tree.Entries("ai"), std::vector<std::string>{"new.nn"});
    EXPECT_EQ(tree.Read("ai/new.nn"), "learnt");

    tree.Write("ai/folder.nn/inside.txt", "kept");
    EXPECT_FALSE(RenameFile(tree.Path("ai/new.nn"), tree.Path("ai/folder.nn")));
    EXPECT_FALSE(RenameFile(tree.Path("ai/folder.nn"), tree.Path("ai/other.nn")));
    EXPECT_FALSE(RenameFile(tree.Path("ai/missing.nn"), tree.Path("ai/other.nn")));
    EXPECT_FALSE(RemoveFile(tree.Path("ai/folder.nn")));
    EXPECT_EQ(tree.Read("ai/folder.nn/inside.txt"), "kept");
    EXPECT_EQ(tree.Read("ai/new.nn"), "learnt");

    EXPECT_TRUE(RemoveFile(tree.Path("ai/NEW.nn")));
    EXPECT_TRUE(RemoveFile(tree.Path("ai/new.nn")));  // none there: nothing to do
    EXPECT_EQ(tree.Entries("ai"), std::vector<std::string>{"folder.nn"});
}

TEST_F(PathsTest, MakeDirectoriesReusesFoldersDifferingInCase) {
    tree.Write("tracks/long.tra", "track");
    EXPECT_TRUE(MakeDirectories(tree.Path("TRACKS\\New/Deeper")));
    EXPECT_TRUE(std::filesystem::is_directory(tree.Path("tracks/New/Deeper")));
    EXPECT_EQ(tree.Entries(), std::vector<std::string>{"tracks"});

    EXPECT_TRUE(MakeDirectories(tree.Path("tracks/new/deeper/")));
    EXPECT_EQ(tree.Entries("tracks"), (std::vector<std::string>{"New", "long.tra"}));
    EXPECT_TRUE(MakeDirectories(tree.AbsolutePath("Tracks/NEW/x")));
    EXPECT_TRUE(std::filesystem::is_directory(tree.Path("tracks/New/x")));

    EXPECT_FALSE(MakeDirectories(tree.Path("tracks/long.tra/sub")));
    EXPECT_FALSE(MakeDirectories(tree.Path("tracks/long.tra")));
    EXPECT_FALSE(MakeDirectories(""));
}

TEST(ExecutableDirectoryTest, HoldsTheRunningProgram) {
    const std::string folder = ExecutableDirectory();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.front(), '/');
    EXPECT_NE(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::is_regular_file(folder + "/" + program_invocation_short_name));
}

}  // namespace
}  // namespace platform
