// The test programs' main: every test runs in a fresh folder of its own
// below the program's working folder, so tests that write files with the
// same names never meet, also when CTest runs them in parallel.
// Whatever machine they run on, the tests see no display of its own (a test
// that needs one starts a private X server and names it) and report every
// message box headless, as does every program they start (it inherits the
// environment): no box can wait for a click, on a desktop or in CI.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string FolderName(std::string name) {
    for (char& c : name) {
        if (c == '/' || c == '\\' || c == '*' || c == ':') c = '_';
    }
    return name;
}

class FolderPerTest : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo& info) override {
        m_home = std::filesystem::current_path();
        const std::filesystem::path folder =
            m_home / FolderName(std::string(info.test_suite_name()) + "." + info.name());
        std::error_code error;
        std::filesystem::remove_all(folder, error);
        std::filesystem::create_directories(folder);
        std::filesystem::current_path(folder);
    }

    void OnTestEnd(const testing::TestInfo&) override { std::filesystem::current_path(m_home); }

private:
    std::filesystem::path m_home;
};

void LeaveTheMachinesDisplay() {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    setenv("ZANDRIFT_MESSAGE_BOXES", "0", 1);
}

}  // namespace

int main(int argc, char** argv) {
    LeaveTheMachinesDisplay();
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(internal_run_death_test).empty()) {
        testing::UnitTest::GetInstance()->listeners().Append(new FolderPerTest);
    } else {
        // A death test's child process gets no test events; its filter names
        // the one test it runs, whose folder the parent has made.
        std::error_code error;
        std::filesystem::current_path(FolderName(GTEST_FLAG_GET(filter)), error);
    }
    return RUN_ALL_TESTS();
}
