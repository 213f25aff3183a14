#include "platform/core/dynlib.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <utility>

// Exported by the test program (built with its symbols exported), as the
// game exports the host functions plug-ins bind.
extern "C" __attribute__((visibility("default"))) int zd_test_host_answer() {
    return 42;
}

namespace platform {
namespace {

using AddFunction = int (*)(int, int);

constexpr const char* kFixture = ZD_DYNLIB_FIXTURE;

TEST(DynamicLibraryTest, CallsAnExportedFunction) {
    DynamicLibrary library;
    ASSERT_TRUE(library.Open(kFixture)) << library.Error();
    EXPECT_TRUE(library.IsOpen());
    EXPECT_EQ(library.Error(), "");
    const auto add = library.Function<AddFunction>("zd_fixture_add");
    ASSERT_NE(add, nullptr) << library.Error();
    EXPECT_EQ(add(2, 3), 5);

    library.Close();
    EXPECT_FALSE(library.IsOpen());
    EXPECT_EQ(library.Error(), "not loaded");
    EXPECT_EQ(library.Symbol("zd_fixture_add"), nullptr);
}

TEST(DynamicLibraryTest, OpensThroughAResolvedName) {
    const std::string path = kFixture;
    const std::size_t slash = path.rfind('/');
    ASSERT_NE(slash, std::string::npos);
    std::string shouted = path.substr(0, slash + 1);
    for (const char c : path.substr(slash + 1))
        shouted += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_FALSE(std::filesystem::exists(shouted)) << "the name must differ from the file's";

    DynamicLibrary library;
    EXPECT_TRUE(library.Open(shouted)) << library.Error();
}

TEST(DynamicLibraryTest, MissingSymbolErrorNamesIt) {
    DynamicLibrary library;
    ASSERT_TRUE(library.Open(kFixture)) << library.Error();
    EXPECT_EQ(library.Symbol("zd_no_such_function"), nullptr);
    EXPECT_NE(library.Error().find("zd_no_such_function"), std::string::npos) << library.Error();
    EXPECT_TRUE(library.IsOpen());
}

TEST(DynamicLibraryTest, FailedOpenLeavesNothingLoaded) {
    DynamicLibrary library;
    ASSERT_TRUE(library.Open(kFixture)) << library.Error();
    EXPECT_FALSE(library.Open("no_such_plugin.so"));
    EXPECT_FALSE(library.IsOpen());
    EXPECT_FALSE(library.Error().empty());

    // A bare name means the current folder, not the system library path.
    EXPECT_FALSE(library.Open("libc.so.6"));
    EXPECT_FALSE(library.IsOpen());
}

TEST(DynamicLibraryTest, MovingTransfersOwnership) {
    DynamicLibrary source;
    ASSERT_TRUE(source.Open(kFixture)) << source.Error();

    DynamicLibrary constructed(std::move(source));
    EXPECT_FALSE(source.IsOpen());
    EXPECT_EQ(source.Error(), "not loaded");
    ASSERT_TRUE(constructed.IsOpen());

    DynamicLibrary assigned;
    assigned = std::move(constructed);
    EXPECT_FALSE(constructed.IsOpen());
    EXPECT_EQ(constructed.Error(), "not loaded");
    ASSERT_TRUE(assigned.IsOpen());
    const auto add = assigned.Function<AddFunction>("zd_fixture_add");
    ASSERT_NE(add, nullptr) << assigned.Error();
    EXPECT_EQ(add(40, 2), 42);
}

TEST(DynamicLibraryTest, FindsSymbolsTheMainProgramExports) {
    std::string error = "stale";
    void* found = DynamicLibrary::MainProgramSymbol("zd_test_host_answer", &error);
    ASSERT_NE(found, nullptr) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(reinterpret_cast<int (*)()>(found)(), 42);

    EXPECT_EQ(DynamicLibrary::MainProgramSymbol("zd_no_such_host_function", &error), nullptr);
    EXPECT_NE(error.find("zd_no_such_host_function"), std::string::npos) << error;
    EXPECT_EQ(DynamicLibrary::MainProgramSymbol("zd_no_such_host_function"), nullptr);
}

}  // namespace
}  // namespace platform
