#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "Zandrift/track/dirtbike.h"
#include "makegate.h"
#include "platform/core/rand.h"

namespace {

// A small course and its identifiers, for comparing against variations.
struct Identified {
    CDirtBike track;
    Identified() {
        track.m_Gates = {MakeGate(0, 2700, 100, 2400), MakeGate(-1, 1000, 90, 2400),
                         MakeGate(7, 1500, 60, 3000, 20, 400)};
        track.m_UniqueIDs[9] = 1234;
    }
    std::array<std::int32_t, kNumUniqueIDs> Ids() {
        track.ComputeUniqueIDs();
        return track.m_UniqueIDs;
    }
};

TEST(ComputeUniqueIDs, EachIdentifierFollowsOnlyItsOwnData) {
    const auto base = Identified().Ids();
    EXPECT_EQ(base[6], 0);
    EXPECT_EQ(base[9], 1234);  // kept from the file
    EXPECT_NE(base[0], 0);

    const struct {
        const char* name;
        std::function<void(CDirtBike&)> change;
        int changedId;  // -1: none changes
    } cases[] = {
        {"gates in another order", [](CDirtBike& t) { std::swap(t.m_Gates[0], t.m_Gates[2]); }, -1},
        {"two identical gates added",
         [](CDirtBike& t) {
             t.m_Gates.push_back(MakeGate(3, 500, 20, 1800));
             t.m_Gates.push_back(MakeGate(3, 500, 20, 1800));
         },
         -1},
        {"selection and build frames",
         [](CDirtBike& t) {
             t.m_Gates[1].m_nFlags = SGate::kSelected;
             t.m_Gates[1].m_BuildFrame[3][0] = 5;
         },
         -1},
        {"a gate's rise", [](CDirtBike& t) { t.m_Gates[2].m_nRise = 21; }, 0},
        {"start transform", [](CDirtBike& t) { t.m_StartTransform[3][0] = 100; }, 1},
        {"start height", [](CDirtBike& t) { t.m_fStartHeight = -50; }, 2},
        {"height scale", [](CDirtBike& t) { t.m_fHeightScale = 500; }, 3},
        {"grid size 512 to 256", [](CDirtBike& t) { t.m_nGridSize = 256; }, 4},
        {"terrain side", [](CDirtBike& t) { t.m_fTerrainSide = 102400; }, 5},
        {"terrain mode", [](CDirtBike& t) { t.m_nTerrainMode = 2; }, 7},
        {"image size mode", [](CDirtBike& t) { t.m_nImageSizeMode = 1; }, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Identified changed;
        c.change(changed.track);
        const auto ids = changed.Ids();
        for (int i = 0; i < kNumUniqueIDs; ++i)
            EXPECT_EQ(ids[i] != base[i], i == c.changedId) << "identifier " << i;
    }
}

TEST(ComputeUniqueIDs, HashesTheStoredValuesAndMarksAMissingStartTransform) {
    Identified id;
    id.track.m_nGridSize = 512;
    id.track.m_fTerrainSide = 51200;
    const auto ids = id.Ids();
    EXPECT_EQ(static_cast<std::uint32_t>(ids[4]), ComputeCRC32Of(std::int32_t{512}));
    EXPECT_EQ(static_cast<std::uint32_t>(ids[5]), ComputeCRC32Of(51200.0f));
    std::uint32_t gates = 0;
    for (const SGate& g : id.track.m_Gates)
        for (std::int32_t f :
             {g.m_nProfileKind, g.m_nLength, g.m_nHeight, g.m_nWidth, g.m_nRise, g.m_nShoulder})
            gates ^= ComputeCRC32Of(f);
    EXPECT_EQ(static_cast<std::uint32_t>(ids[0]), gates);

    id.track.m_bCenterTrack = 1;
    EXPECT_EQ(id.Ids()[1], 1);
}

TEST(TerrainCheck, TheTrackComparesStoredHeightsWithItsTerrainAndReseeds) {
    CDirtBike track;
    platform::srand(11);
    const int first = platform::rand();
    platform::srand(static_cast<unsigned>(first));
    const int expectedNext = platform::rand();

    platform::srand(11);
    const CheckHeights heights = track.ComputeCheckHeights();
    EXPECT_EQ(platform::rand(), expectedNext);

    CheckHeights stored = heights;
    stored[0] += 3;
    stored[99] -= 4;
    for (int load = 0; load < 2; ++load) {
        platform::srand(11);
        track.CompareCheckHeights(stored);
        EXPECT_FLOAT_EQ(track.m_fTerrainMismatch, 25);
        EXPECT_EQ(platform::rand(), expectedNext);
    }
}

}  // namespace
