// A scratch install folder prepared for a race from random weights holds no
// population the evolving plug-in could load for the track: checked with the
// plug-in's own loading, which falls back from the track's population to the
// AI file and finds file names whatever their case.
#include <filesystem>
#include <string>
#include <vector>

#include "plugin_fixture.h"
#include "tools/aidata/airun.h"

namespace {

class RandomStart : public PluginTest {
protected:
    // No file of an earlier run left in ai/.
    void SetUp() override {
        std::filesystem::remove_all("ai");
        PluginTest::SetUp();
    }

    static constexpr int kSavedGeneration = 41;

    // A population file the plug-in writes for the small network.
    std::string SavedPopulation() {
        SEvolution* ai = Create(0, airun::kAIFile);
        if (ai == nullptr) return {};
        g_Evolution.m_nGeneration = kSavedGeneration;
        ai->Serialize("ai/saved.nn", true, false);
        DestroyAll();
        return ReadFile("ai/saved.nn");
    }

    // True when a new race's first rider, given the race's AI file on the
    // fake host's track (long), loads a population.
    bool RiderLoadsAPopulation() {
        DestroyAll();
        g_Evolution = SEvolutionState{};
        m_Messages.Clear();
        if (Create(1, airun::kAIFile) == nullptr) return false;
        return g_Evolution.m_nGeneration == kSavedGeneration + 1;
    }
};

TEST_F(RandomStart, PreparedFolderHoldsNoLoadablePopulation) {
    const std::string population = SavedPopulation();
    ASSERT_FALSE(population.empty());
    struct Case {
        const char* what;
        std::vector<std::string> files;
    };
    const Case cases[] = {
        {"the track's population", {"ai/Evolution_long.nn"}},
        {"the AI file the plug-in falls back to", {"ai/Evolution.nn"}},
        {"both", {"ai/Evolution_long.nn", "ai/Evolution.nn"}},
        {"other spellings", {"ai/evolution_LONG.nn", "ai/EVOLUTION.NN", "ai/Evolution_Long.nn"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& file : c.files)
            WriteFile(file, population);
        WriteFile("ai/Evolution_short.nn", population);
        ASSERT_TRUE(RiderLoadsAPopulation());

        std::vector<std::string> removed;
        std::string error;
        ASSERT_TRUE(airun::RemoveLoadablePopulations("tracks/long.tra", &removed, &error)) << error;
        EXPECT_EQ(removed.size(), c.files.size());
        EXPECT_FALSE(RiderLoadsAPopulation());
        ASSERT_EQ(m_Messages.Messages().size(), 1u);
        EXPECT_THAT(m_Messages.Messages()[0].text, testing::HasSubstr("not found"));
        // Another track's population and the parameter script stay.
        EXPECT_TRUE(std::filesystem::exists("ai/Evolution_short.nn"));
        EXPECT_TRUE(std::filesystem::exists("ai/Evolution.lua"));
    }
}

}  // namespace
