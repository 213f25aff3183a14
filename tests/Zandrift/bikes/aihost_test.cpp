// The AI host: which plug-ins it accepts, how it finds them, and that
// unloading them leaves no AI object behind.
#include <algorithm>
#include <string>
#include <vector>

#include "aihostfixture.h"
#include "platform/core/paths.h"

namespace {

class AIHostTest : public AppTest {
protected:
    // The three builds of the test plug-in and a file that is no library.
    void InstallAll() {
        InstallPlugin(ZD_TEST_PLUGIN, "TestAI.release.so");
        InstallPlugin(ZD_TEST_PLUGIN_MISSING, "missing.release.so");
        InstallPlugin(ZD_TEST_PLUGIN_DEBUG, "debug.release.so");
        WriteFile("ai/notes.release.so", "not a library\n");
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const platform::MessageRequest& m : boxes.Messages())
            texts.push_back(m.text);
        return texts;
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const SBikeAIDll& record : app.m_BikeAIHelper.GetRecords())
            names.push_back(record.m_szName);
        return names;
    }
};

TEST_F(AIHostTest, OnlyCompletePluginsOfTheGamesDebugSettingAreListed) {
    InstallAll();
    app.m_BikeAIHelper.Create(&app);
    EXPECT_EQ(Names(), std::vector<std::string>{"testai.release.so"});
    const std::vector<std::string> texts = Texts();
    ASSERT_EQ(texts.size(), 4u);
    // Sorted search order: debug, missing, notes, TestAI.
    EXPECT_EQ(
        texts[0],
        "RunTimes do not match or corrupted AI DLL\ndebug.release.so\n(release exe with debug AI DLL).\n");
    EXPECT_EQ(texts[1], "Function SaveWeights missing in DLL (missing.release.so).\n");
    EXPECT_EQ(texts[2], "Function NewFitness missing in DLL (missing.release.so).\n");
    EXPECT_NE(texts[3].find("notes.release.so"), std::string::npos);
    for (const platform::MessageRequest& m : boxes.Messages())
        EXPECT_EQ(m.caption, "Msg");

    // With the script's DebugAI set, the debug build is the one that fits.
    boxes.Clear();
    Lua("DebugAI = 1");
    app.m_BikeAIHelper.Create(&app);
    EXPECT_EQ(Names(), std::vector<std::string>{"debug.release.so"});
    EXPECT_EQ(boxes.Messages().size(), 4u);
}

TEST_F(AIHostTest, CreatingAgainListsEachPluginOnceAndReleaseUnloadsAll) {
    InstallPlugin(ZD_TEST_PLUGIN, "TestAI.release.so");
    app.m_BikeAIHelper.Create(&app);
    app.m_BikeAIHelper.Create(&app);
    EXPECT_EQ(Names().size(), 1u);
    EXPECT_EQ(app.m_BikeAIHelper.IsCreated(), 1);
    app.m_BikeAIHelper.Release();
    EXPECT_TRUE(Names().empty());
    EXPECT_EQ(app.m_BikeAIHelper.IsCreated(), 0);
    EXPECT_TRUE(boxes.Messages().empty());
}

TEST_F(AIHostTest, PluginsAreFoundByLowerCasedFileNameAndByAIName) {
    InstallPlugin(ZD_TEST_PLUGIN, "TestAI.release.so");
    app.m_BikeAIHelper.Create(&app);
    const SBikeAIDll* record = &app.m_BikeAIHelper.GetRecords().front();
    const struct {
        const char* path;
        const SBikeAIDll* expected;
    } byFile[] = {
        {"ai/testai.release.so", record},  {"testai.release.so", record}, {"ai\\testai.release.so", record},
        {"ai/TestAI.release.so", nullptr},  // records hold lower-cased names
        {"ai/other.release.so", nullptr},
    };
    for (const auto& c : byFile)
        EXPECT_EQ(app.m_BikeAIHelper.FindByFileName(c.path), c.expected) << c.path;
    EXPECT_EQ(app.m_BikeAIHelper.FindByAIName("TESTAI"), record);
    EXPECT_EQ(app.m_BikeAIHelper.FindByAIName("TESTA"), nullptr);
    EXPECT_EQ(app.m_BikeAIHelper.FindByAIName(""), nullptr);
}

TEST_F(AIHostTest, ReleaseDestroysTheAIsComputerBikesHoldInItsPlugins) {
    InstallPlugin(ZD_TEST_PLUGIN, "TestAI.release.so");
    app.m_BikeAIHelper.Create(&app);
    auto* bike = static_cast<CComputerBike*>(app.m_pBike[app.CreateBike(1)]);
    bike->CreateAIFromFile("ai/new.nn", 1);
    ASSERT_NE(bike->m_pAI, nullptr);
    // A page built while the race's bikes hold AIs keeps the host; releasing
    // it destroys those AIs first.
    app.CreateMenus(0);
    EXPECT_NE(bike->m_pAI, nullptr);
    app.m_BikeAIHelper.Release();
    EXPECT_EQ(bike->m_pAI, nullptr);
    EXPECT_EQ(bike->m_BikeAIDll.m_UpdateAI, nullptr);
    bike->Update(0.01f);  // calls nothing
}

TEST_F(AIHostTest, AIFilesAreNumberedInSearchOrderAmongValidOnes) {
    const auto header = [](const char* name, int version) {
        std::string bytes(36, '\0');
        bytes.replace(0, std::string(name).size(), name);
        bytes[32] = static_cast<char>(version);
        return bytes + "rest";
    };
    EXPECT_EQ(FindAIFile(1), "");
    WriteFile("ai/b.nn", header("TESTAI", 3));
    WriteFile("ai/a.nn", header("TESTAI", 2));  // wrong version: not counted
    WriteFile("ai/c.nn", header("TESTAI", 3));
    WriteFile("ai/d.nn", "short");
    EXPECT_EQ(FindAIFile(1), "ai/b.nn");
    EXPECT_EQ(FindAIFile(2), "ai/c.nn");
    EXPECT_EQ(FindAIFile(3), "ai/b.nn");  // beyond the count: the first
    EXPECT_EQ(FindAIFile(0), "ai/b.nn");
}

}  // namespace
