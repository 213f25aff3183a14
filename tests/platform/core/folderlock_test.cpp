#include "platform/core/folderlock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "fixtures/temp_tree.h"

namespace platform {
namespace {

using zd_test::TempTree;
using State = FolderLock::State;

class FolderLockTest : public testing::Test {
protected:
    TempTree tree;
};

// One holder at a time: a second lock on the folder, in this process too, is
// refused and names the holder; once the holder goes the folder is free.
TEST_F(FolderLockTest, ASecondLockIsRefusedUntilTheHolderGoes) {
    auto first = std::make_unique<FolderLock>(tree.Root(), "game.lock");
    ASSERT_EQ(first->GetState(), State::Held) << first->Error();
    EXPECT_EQ(first->Path(), tree.Path("game.lock"));
    EXPECT_EQ(tree.Read("game.lock"), std::to_string(getpid()) + "\n");
    {
        const FolderLock second(tree.Root(), "game.lock");
        EXPECT_EQ(second.GetState(), State::Busy);
        EXPECT_EQ(second.Holder(), getpid());
        const FolderLock other(tree.Root(), "other.lock");  // another file is another lock
        EXPECT_EQ(other.GetState(), State::Held);
    }
    first.reset();
    const FolderLock again(tree.Root(), "game.lock");
    EXPECT_EQ(again.GetState(), State::Held);
}

// The kernel drops the lock of a process that is killed: nothing is left
// behind that would keep the folder locked.
TEST_F(FolderLockTest, AKilledHoldersLockIsFree) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const FolderLock lock(tree.Root(), "game.lock");
        const char state = lock.GetState() == State::Held ? 'H' : 'x';
        if (write(ready[1], &state, 1) != 1) _exit(1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    close(ready[0]);
    ASSERT_EQ(state, 'H');
    {
        const FolderLock refused(tree.Root(), "game.lock");
        EXPECT_EQ(refused.GetState(), State::Busy);
        EXPECT_EQ(refused.Holder(), child);
    }
    ASSERT_EQ(kill(child, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    const FolderLock taken(tree.Root(), "game.lock");
    EXPECT_EQ(taken.GetState(), State::Held);
    EXPECT_EQ(tree.Read("game.lock"), std::to_string(getpid()) + "\n");
}

// A lock file that cannot be made, or is no file, leaves the lock
// unavailable with the reason; one that is there in a folder that cannot
// be written still takes the lock.
TEST_F(FolderLockTest, ALockFileThatCannotBeOpenedLeavesTheLockUnavailable) {
    tree.MakeDir("folder.lock");
    const struct {
        std::string folder;
        const char* file;
        const char* error;
    } cases[] = {
        {tree.Path("missing"), "game.lock", "No such file or directory"},
        {tree.Root(), "folder.lock", "Is a directory"},
    };
    for (const auto& c : cases) {
        const FolderLock lock(c.folder, c.file);
        EXPECT_EQ(lock.GetState(), State::Unavailable) << c.file;
        EXPECT_EQ(lock.Error(), c.error) << c.file;
    }

    tree.Write("readonly/game.lock", "");
    ASSERT_EQ(chmod(tree.Path("readonly/game.lock").c_str(), 0444), 0);
    ASSERT_EQ(chmod(tree.Path("readonly").c_str(), 0555), 0);
    {
        const FolderLock lock(tree.Path("readonly"), "game.lock");
        EXPECT_EQ(lock.GetState(), State::Held) << lock.Error();
        const FolderLock second(tree.Path("readonly"), "game.lock");
        EXPECT_EQ(second.GetState(), State::Busy);
    }
    chmod(tree.Path("readonly").c_str(), 0755);
}

}  // namespace
}  // namespace platform
