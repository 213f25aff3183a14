#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "physics_fixture.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/core/rand.h"
#include "platform/gfx/imagefile.h"
#include "platform/gfx/recording.h"

namespace {

struct Pose {
    float q[4];
    float p[3];
};

class RecordTest : public PhysicsTest {
protected:
    RecordTest() {
        // Two bodies that move differently, so every record differs.
        a_ = Box({0, 0, 1000});
        b_ = Box({300, 0, 1000});
        dBodySetAngularVel(a_->m_Body, 1, 2, 0);
        dBodySetLinearVel(b_->m_Body, 50, 0, 0);
    }

    static Pose PoseOf(const CPhysicObject* o) {
        Pose pose;
        const dReal* q = dBodyGetQuaternion(o->m_Body);
        const dReal* p = dBodyGetPosition(o->m_Body);
        for (int k = 0; k < 4; ++k)
            pose.q[k] = static_cast<float>(q[k]);
        for (int k = 0; k < 3; ++k)
            pose.p[k] = static_cast<float>(p[k]);
        return pose;
    }

    // The pose records of a file after the 12-byte header.
    static std::vector<Pose> ReadPoses(const std::string& bytes) {
        std::int32_t n;
        std::memcpy(&n, bytes.data(), 4);
        std::vector<Pose> poses(n);
        std::memcpy(poses.data(), bytes.data() + 12, 28 * static_cast<std::size_t>(n));
        return poses;
    }

    static std::int32_t Header(const std::string& bytes, int field) {
        std::int32_t v;
        std::memcpy(&v, bytes.data() + 4 * field, 4);
        return v;
    }

    // Records `steps` steps into the file, drawing one random number per step.
    std::vector<int> Record(const char* file, int steps) {
        std::vector<int> drawn;
        physic_.StartRecording(file);
        for (int i = 0; i < steps; ++i) {
            physic_.Step(0.01f);
            drawn.push_back(physic_.Rand());
        }
        physic_.StopRecord();
        return drawn;
    }

    CPhysicObject* a_;
    CPhysicObject* b_;
    platform::MessageRecorder messages_;
};

TEST_F(RecordTest, FileHoldsOneBlockPerTwoStepsWithTheContinuityBit) {
    Record("first.rec", 10);
    ASSERT_TRUE(platform::MakeDirectories("Records"));
    Record("Records\\second.rec", 4);  // a backslash path, as scripts write it
    std::string bytes;
    ASSERT_TRUE(platform::ReadFileBytes("first.rec", bytes));
    EXPECT_EQ(Header(bytes, 0), 10);
    EXPECT_EQ(Header(bytes, 1), 2);
    EXPECT_EQ(Header(bytes, 2), 10);
    EXPECT_EQ(bytes.size(), 12u + 28 * 10 + 4 * 10);
    const std::vector<Pose> poses = ReadPoses(bytes);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(std::bit_cast<std::uint32_t>(poses[i].p[0]) & 1u, i < 2 ? 0u : 1u) << i;
    // Later recordings of the run continue from the first.
    ASSERT_TRUE(platform::ReadFileBytes("Records/second.rec", bytes));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(ReadPoses(bytes)[0].p[0]) & 1u, 1u);
}

TEST_F(RecordTest, PlaybackShowsRecordedPosesAndMidpointsThenStops) {
    // Recorded block k holds the poses after step 2k.
    physic_.StartRecording("run.rec");
    std::vector<Pose> after;
    for (int i = 0; i < 10; ++i) {
        physic_.Step(0.01f);
        after.push_back(PoseOf(b_));
    }
    physic_.StopRecord();
    std::string bytes;
    ASSERT_TRUE(platform::ReadFileBytes("run.rec", bytes));
    const std::vector<Pose> poses = ReadPoses(bytes);
    for (int block = 0; block < 5; ++block)
        EXPECT_FLOAT_EQ(poses[2 * block + 1].p[2], after[2 * block].p[2]) << block;

    // Move the bodies elsewhere, then play back: the world is not stepped.
    dBodySetPosition(b_->m_Body, -500, -500, -500);
    ASSERT_TRUE(physic_.StartPlaying("run.rec"));
    for (int step = 0; step < 8; ++step) {
        physic_.Step(0.01f);
        const Pose now = PoseOf(b_);
        const Pose& current = poses[2 * (step / 2) + 1];
        const Pose& next = poses[2 * (step / 2) + 3];
        const float f = step % 2 ? 0.5f : 0.0f;
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(now.p[k], current.p[k] + (next.p[k] - current.p[k]) * f) << step << " " << k;
        if (f == 0) {
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(now.q[k], current.q[k]) << step;
        }
        EXPECT_FALSE(physic_.IsRecordStopped()) << step;
        // The objects follow the played poses.
        EXPECT_FLOAT_EQ(b_->GetMatrix()[3][2], now.p[2]);
    }
    physic_.Step(0.01f);  // step 8: its next block would be the sixth
    EXPECT_TRUE(physic_.IsRecordStopped());
    EXPECT_FALSE(physic_.IsPlaying());
}

TEST_F(RecordTest, RandomNumbersReplayInOrder) {
    platform::srand(7);
    const std::vector<int> drawn = Record("rand.rec", 6);
    platform::srand(99);
    ASSERT_TRUE(physic_.StartPlaying("rand.rec"));
    for (int value : drawn)
        EXPECT_EQ(physic_.Rand(), value);
    // Past the recorded values fresh numbers follow.
    platform::srand(5);
    const int fresh = platform::rand();
    platform::srand(5);
    EXPECT_EQ(physic_.Rand(), fresh);
}

TEST_F(RecordTest, VideoPlaybackTakesTwoStepsPerFrameAndAsksForAFrameEachTime) {
    Record("video.rec", 10);
    EXPECT_FLOAT_EQ(physic_.GetTimeStep(0.033f), 0.033f);
    ASSERT_TRUE(physic_.StartPlayingAndMakeVideo("video.rec"));
    EXPECT_FLOAT_EQ(physic_.GetTimeStep(0.033f), 0.02f);
    Steps(4);
    ASSERT_EQ(host_.screenshots.size(), 2u);
    EXPECT_EQ(host_.screenshots[0], "Video\\Frame# 400x300");
    physic_.StopRecord();
    EXPECT_FLOAT_EQ(physic_.GetTimeStep(0.033f), 0.033f);
}

TEST_F(RecordTest, VideoFramesAreNumberedBitmapsUnderTheVideoFolder) {
    Record("clip.rec", 10);
    gfx::RecordingDevice device(640, 480);
    CScreenshotRequests requests;
    host_.screenshotSink = &requests;
    ASSERT_TRUE(physic_.StartPlayingAndMakeVideo("clip.rec"));
    // The frame loop: two steps per rendered frame, then the frame is saved.
    for (int frame = 0; frame < 2; ++frame) {
        Steps(2);
        EXPECT_TRUE(requests.Take(device));
    }
    for (const char* name : {"Video/Frame00000.bmp", "Video/Frame00001.bmp"}) {
        gfx::ImageInfo info;
        ASSERT_TRUE(gfx::GetImageInfoFromFile(name, info)) << name;
        EXPECT_EQ(info.width, 400);
        EXPECT_EQ(info.height, 300);
    }
    EXPECT_FALSE(requests.Take(device));  // nothing pending
    host_.screenshotSink = nullptr;
}

TEST_F(RecordTest, BadFilesAreRefusedAndNothingIsApplied) {
    Record("good.rec", 10);
    std::string good;
    ASSERT_TRUE(platform::ReadFileBytes("good.rec", good));
    std::string otherScene = good;
    otherScene[4] = 3;  // three bodies per block
    std::string huge = good;
    huge[3] = 0x7f;  // a count far beyond the buffers
    // Pose k's field f (quaternion 0..3, position 4..6) set to a value; with
    // several fields, a whole quaternion.
    auto withPose = [&good](int k, int f, std::initializer_list<float> values) {
        std::string bytes = good;
        for (float v : values) {
            std::memcpy(bytes.data() + 12 + 28 * k + 4 * f, &v, 4);
            ++f;
        }
        return bytes;
    };
    auto withLastRandom = [&good](std::int32_t v) {
        std::string bytes = good;
        std::memcpy(bytes.data() + bytes.size() - 4, &v, 4);
        return bytes;
    };
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"truncated.rec", good.substr(0, good.size() - 1)},
        {"header.rec", good.substr(0, 8)},
        {"longer.rec", good + "x"},
        {"other.rec", otherScene},
        {"huge.rec", huge},
        // Poses the physics library would stop the game on when applied.
        {"zero_rotation.rec", withPose(3, 0, {0, 0, 0, 0})},
        {"tiny_rotation.rec", withPose(0, 0, {1e-20f, 0, 0, 0})},
        {"nan_rotation.rec", withPose(5, 2, {NAN})},
        {"infinite_rotation.rec", withPose(1, 3, {INFINITY})},
        {"huge_rotation.rec", withPose(2, 0, {1e20f, 1e20f, 0, 0})},
        {"nan_position.rec", withPose(9, 4, {NAN})},
        {"infinite_position.rec", withPose(0, 6, {-INFINITY})},
        {"far_position.rec", withPose(4, 5, {3e38f})},
        {"negative_random.rec", withLastRandom(-1)},
        {"large_random.rec", withLastRandom(32768)},
    };
    const Pose before = PoseOf(a_);
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::WriteFileAtomic(c.name, c.bytes));
        messages_.Clear();
        EXPECT_FALSE(physic_.StartPlaying(c.name)) << c.name;
        EXPECT_TRUE(physic_.IsRecordStopped()) << c.name;
        ASSERT_EQ(messages_.Messages().size(), 1u) << c.name;
        EXPECT_NE(messages_.Messages()[0].text.find(c.name), std::string::npos);
    }
    messages_.Clear();
    EXPECT_FALSE(physic_.StartPlayingAndMakeVideo("missing.rec"));
    EXPECT_EQ(messages_.Messages().size(), 1u);
    EXPECT_EQ(physic_.GetTimeStep(0.05f), 0.05f);
    // The world simply goes on.
    Steps(2);
    EXPECT_NE(PoseOf(a_).p[2], before.p[2]);
}

TEST_F(RecordTest, RecordingWithoutRecordsWritesNoFileAndABodyCountChangeEndsIt) {
    physic_.StartRecording("empty.rec");
    physic_.StopRecord();
    EXPECT_FALSE(platform::FileExists("empty.rec"));

    physic_.StartRecording("changed.rec");
    Steps(4);
    Box({600, 0, 0});  // a third body appears
    Steps(4);
    EXPECT_TRUE(physic_.IsRecordStopped());
    std::string bytes;
    ASSERT_TRUE(platform::ReadFileBytes("changed.rec", bytes));
    EXPECT_EQ(Header(bytes, 0), 4);
    EXPECT_EQ(Header(bytes, 1), 2);
}

}  // namespace
