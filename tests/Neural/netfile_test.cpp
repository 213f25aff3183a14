#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "Neural/AIFileHeader.h"
#include "Neural/MLPNet.h"
#include "Neural/bytestream.h"
#include "platform/core/messages.h"
#include "platform/core/paths.h"
#include "platform/core/rand.h"
#include "platform/core/unsaved.h"

namespace {

std::string ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
        i += 2;
    }
    return bytes;
}

// A network file built field by field, as older versions and broken writers
// would leave it.
struct NetFile {
    bool aiHeader = true;
    std::string aiName = "NEURAL!";
    std::int32_t aiVersion = 3;
    std::string tag{"NN!\0", 4};
    std::uint32_t version = 4;
    std::optional<std::int32_t> count;  // unset: the number of weights given
    std::vector<float> weights;
    float storedValue = 0.0f;
    std::vector<Normalizer> pairs;

    std::string Bytes() const {
        std::string bytes;
        neural::ByteWriter out(bytes);
        if (aiHeader) WriteAIFileHeader(out, MakeAIFileHeader(aiName, aiVersion));
        out.Bytes(tag.data(), tag.size());
        out.UInt32(version);
        if (version > 3) out.Int32(0);
        out.Int32(count.value_or(static_cast<std::int32_t>(weights.size())));
        for (float w : weights)
            out.Float(w);
        if (version >= 2) out.Float(storedValue);
        if (version >= 3) {
            for (const Normalizer& p : pairs) {
                out.Float(p.m_fMin);
                out.Float(p.m_fMax);
            }
        }
        return bytes;
    }
};

struct Snapshot {
    std::vector<float> weights;
    float storedValue;
    bool operator==(const Snapshot&) const = default;
};

Snapshot Take(const CMLPNet& net) {
    Snapshot s{{}, net.GetStoredValue()};
    net.GetWeights(s.weights, true);
    return s;
}

TEST(NetFile, SavesTheDocumentedByteLayout) {
    struct Case {
        SNetFileFormat format;
        std::string prefix;
    };
    const Case cases[] = {
        {kPluginNetFile, "4E455552414C21" + std::string(50, '0') + "03000000"},
        {kGameNetFile, ""},
    };
    for (const Case& c : cases) {
        CMLPNet net(c.format);
        net.Create(1, 1, 0, 0, 1.0f, 1.0f);
        unsigned index = 0;
        net.PutWeights({0.5f}, index, false);
        net.SetNormalizer({{-1.0f, 2.0f}});
        ASSERT_EQ(net.Serialize("tiny.nn", true, 0), 1);
        EXPECT_EQ(ReadFile("tiny.nn"),
                  FromHex(c.prefix + "4E4E2100 04000000 00000000 01000000 0000003F 00000000 "
                                     "000080BF 00000040"));
    }
}

TEST(NetFile, RoundTripIsBitExactInBothFormats) {
    for (const SNetFileFormat& format : {kPluginNetFile, kGameNetFile}) {
        SCOPED_TRACE(format.m_bAIHeader ? "with AI header" : "without AI header");
        platform::srand(31);
        CMLPNet original(format);
        original.Create(4, 3, 2, 5, 1.5f, 2.0f);
        std::vector<float> samples{-3.5f, 0.1f, 1e-7f, 12.0f};
        original.Normalize(samples, 1.0f, true);
        samples = {2.0f, -0.25f, 1e-7f, 100.0f};
        original.Normalize(samples, 1.0f, true);
        // A nonzero stored value can only come from a file.
        NetFile withValue;
        withValue.aiHeader = format.m_bAIHeader;
        withValue.storedValue = 0.625f;
        original.GetWeights(withValue.weights, false);
        withValue.pairs = original.GetNormalizer();
        WriteFile("in.nn", withValue.Bytes());
        ASSERT_EQ(original.Serialize("in.nn", false, 0), 1);
        ASSERT_EQ(original.Serialize("first.nn", true, 0), 1);
        EXPECT_EQ(ReadFile("first.nn"), withValue.Bytes());

        platform::srand(32);
        CMLPNet loaded(format);
        loaded.Create(4, 3, 2, 5, 1.5f, 2.0f);
        ASSERT_EQ(loaded.Serialize("first.nn", false, 0), 1);
        EXPECT_EQ(Take(loaded), Take(original));
        ASSERT_EQ(loaded.Serialize("second.nn", true, 0), 1);
        EXPECT_EQ(ReadFile("second.nn"), ReadFile("first.nn"));
    }
}

TEST(NetFile, OlderVersionsLoadWhatTheyHold) {
    const std::vector<Normalizer> preset{{-1.0f, 1.0f}, {-2.0f, 2.0f}};
    const std::vector<Normalizer> stored{{0.0f, 10.0f}, {5.0f, 6.0f}};
    struct Case {
        std::uint32_t version;
        float expectedValue;
        bool normalizerLoaded;
    };
    const Case cases[] = {
        {1, 0.0f, false}, {2, 3.0f, false}, {3, 3.0f, true}, {4, 3.0f, true}, {0xFFFFFFFFu, 3.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        CMLPNet net;
        net.Create(2, 1, 0, 0, 1.0f, 1.0f);
        net.SetNormalizer(preset);
        NetFile file;
        file.weights = {9.0f, 9.0f};
        file.storedValue = 7.0f;
        file.pairs = preset;
        WriteFile("old.nn", file.Bytes());
        ASSERT_EQ(net.Serialize("old.nn", false, 0), 1);  // stored value 7 to be replaced
        net.SetNormalizer(preset);

        file.version = c.version;
        file.weights = {0.25f, -0.75f};
        file.storedValue = 3.0f;
        file.pairs = stored;
        WriteFile("old.nn", file.Bytes());
        platform::MessageRecorder recorder;
        ASSERT_EQ(net.Serialize("old.nn", false, 0), 1);
        EXPECT_TRUE(recorder.Messages().empty());
        std::vector<float> weights;
        net.GetWeights(weights, false);
        EXPECT_EQ(weights, (std::vector<float>{0.25f, -0.75f}));
        EXPECT_EQ(net.GetStoredValue(), c.expectedValue);
        const std::vector<Normalizer>& expected = c.normalizerLoaded ? stored : preset;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(net.GetNormalizer()[i].m_fMin, expected[i].m_fMin);
            EXPECT_EQ(net.GetNormalizer()[i].m_fMax, expected[i].m_fMax);
        }
    }
}

constexpr const char* kNotMLP = "This is not a valid MLP file (wrong file header)";
constexpr const char* kWrongAIVersion = "This is not a valid MLP file (wrong AI Version)";
constexpr const char* kNotNN = "This is not a valid NN file (wrong file header)";
constexpr const char* kWrongCount = "Wrong number of weights";

// A 2-3-1 network (9 weights, 2 inputs) with a known state; every refused
// file must leave that state as it was.
class RefusedFile : public testing::Test {
protected:
    void SetUp() override {
        platform::srand(3);
        net.Create(2, 1, 1, 3, 1.0f, 1.0f);
        net.SetNormalizer({{-4.0f, 4.0f}, {0.5f, 0.75f}});
        valid.weights.assign(9, 0.125f);
        valid.storedValue = 2.0f;
        valid.pairs = {{1.0f, 2.0f}, {3.0f, 4.0f}};
    }
    void ExpectRefused(CMLPNet& target, const std::string& bytes, const std::string& caption,
                       const std::string& text) {
        WriteFile("bad.nn", bytes);
        const Snapshot before = Take(target);
        platform::MessageRecorder recorder;
        EXPECT_EQ(target.Serialize("bad.nn", false, 0), 0);
        ASSERT_EQ(recorder.Messages().size(), 1u);
        EXPECT_EQ(recorder.Messages()[0].caption, caption);
        EXPECT_EQ(recorder.Messages()[0].text, text);
        EXPECT_EQ(Take(target), before);
    }
    CMLPNet net;
    NetFile valid;
};

TEST_F(RefusedFile, ForeignOrDamagedFieldsGiveTheirBox) {
    struct Case {
        const char* what;
        NetFile file;
        const char* caption;
        const char* text;
    };
    auto with = [&](auto change) {
        NetFile f = valid;
        change(f);
        return f;
    };
    const Case cases[] = {
        {"other AI", with([](NetFile& f) { f.aiName = "EVOLUTION!"; }), "Error Dll", kNotMLP},
        {"name not ended in its field", with([](NetFile& f) { f.aiName = "NEURAL!" + std::string(40, 'x'); }),
         "Error Dll", kNotMLP},
        {"AI version", with([](NetFile& f) { f.aiVersion = 4; }), "Error Dll", kWrongAIVersion},
        {"tag", with([](NetFile& f) { f.tag = std::string("NN?\0", 4); }), "Error Dll", kNotNN},
        {"tag not ended", with([](NetFile& f) { f.tag = "NN!x"; }), "Error Dll", kNotNN},
        {"one weight fewer", with([](NetFile& f) { f.weights.pop_back(); }), "Error", kWrongCount},
        {"negative count", with([](NetFile& f) { f.count = -5; }), "Error", kWrongCount},
        {"absurd count", with([](NetFile& f) { f.count = 0x7FFFFFFF; }), "Error", kWrongCount},
        {"count says 9, file holds 8", with([](NetFile& f) {
             f.count = 9;
             f.weights.pop_back();
         }),
         "Error", kWrongCount},
        {"three inputs' pairs", with([](NetFile& f) {
             f.pairs.push_back({5.0f, 6.0f});
         }),
         "Error", kWrongCount},
    };
    // The name "NEURAL!xxx...": MakeAIFileHeader cuts at 31 bytes and leaves a
    // zero, so write that case's 32 bytes unterminated by hand.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bytes = c.file.Bytes();
        if (c.file.aiName.size() > 31) bytes.replace(0, 32, c.file.aiName.substr(0, 32));
        ExpectRefused(net, bytes, c.caption, c.text);
    }
}

TEST_F(RefusedFile, ValuesThatAreNotNumbersAreRefusedNamingTheFile) {
    const std::string text = "File bad.nn is damaged: it holds a value that is not a number.\n";
    auto with = [&](auto change) {
        NetFile f = valid;
        change(f);
        return f.Bytes();
    };
    const std::string cases[] = {
        with([](NetFile& f) { f.weights[4] = NAN; }),
        with([](NetFile& f) { f.weights.back() = -INFINITY; }),
        with([](NetFile& f) { f.storedValue = INFINITY; }),
        with([](NetFile& f) { f.pairs[0].m_fMin = NAN; }),
        with([](NetFile& f) { f.pairs[1].m_fMax = INFINITY; }),
    };
    for (const std::string& bytes : cases)
        ExpectRefused(net, bytes, "Error", text);
    // Extreme but finite values are numbers.
    WriteFile("big.nn", with([](NetFile& f) {
                  f.weights[0] = 3.0e38f;
                  f.pairs[0] = {-3.0e38f, 3.0e38f};
              }));
    EXPECT_EQ(net.Serialize("big.nn", false, 0), 1);
}

TEST_F(RefusedFile, TrailingBytesAndHugeFilesAreRefused) {
    ExpectRefused(net, valid.Bytes() + '\0', "Error", kWrongCount);
    ExpectRefused(net, valid.Bytes() + std::string(3 << 20, 'z'), "Error", kWrongCount);
}

TEST_F(RefusedFile, EveryTruncationIsRefusedBySection) {
    const std::string bytes = valid.Bytes();
    const std::size_t headerEnd = kAIFileHeaderSize + 16;
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        const char* text = cut < kAIFileHeaderSize ? kNotMLP : cut < headerEnd ? kNotNN : kWrongCount;
        ExpectRefused(net, bytes.substr(0, cut), cut < headerEnd ? "Error Dll" : "Error", text);
    }
}

TEST_F(RefusedFile, GameNetworkRefusesHeaderedAndTruncatedFiles) {
    CMLPNet game(kGameNetFile);
    game.Create(2, 1, 1, 3, 1.0f, 1.0f);
    ExpectRefused(game, valid.Bytes(), "Error Exe", kNotNN);
    NetFile bare = valid;
    bare.aiHeader = false;
    const std::string bytes = bare.Bytes();
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        const bool inHeader = cut < 16;
        ExpectRefused(game, bytes.substr(0, cut), inHeader ? "Error Exe" : "Error",
                      inHeader ? kNotNN : kWrongCount);
    }
    // The bare file loads into the game's network and is foreign to the plug-in's.
    WriteFile("bare.nn", bytes);
    EXPECT_EQ(game.Serialize("bare.nn", false, 0), 1);
    ExpectRefused(net, bytes, "Error Dll", kNotMLP);
}

TEST_F(RefusedFile, MissingFileNamesTheSourceAndLine) {
    CMLPNet game(kGameNetFile);
    game.Create(2, 1, 1, 3, 1.0f, 1.0f);
    const Snapshot before = Take(net);
    platform::MessageRecorder recorder;
    EXPECT_EQ(net.Serialize("ai/missing.nn", false, 0), 0);
    EXPECT_EQ(game.Serialize("ai/missing.nn", false, 0), 0);
    ASSERT_EQ(recorder.Messages().size(), 2u);
    EXPECT_EQ(recorder.Messages()[0].caption, "Error");
    EXPECT_EQ(recorder.Messages()[0].text, "File ai/missing.nn not found (..\\Neural\\CMLPNet: 474).\n");
    EXPECT_EQ(recorder.Messages()[1].text, "File ai/missing.nn not found (.\\Neural\\CMLPNet: 474).\n");
    EXPECT_EQ(Take(net), before);
}

// An unwritable target is reported with why once, however often it is
// saved, and noted as unsaved (the game lists it at its end) until a save
// succeeds.
TEST_F(RefusedFile, UnwritableTargetIsReportedOnceAndKeepsNoPartialFile) {
    platform::ForgetUnsavedFiles();
    ASSERT_TRUE(platform::MakeDirectories("folder.nn"));
    platform::MessageRecorder recorder;
    EXPECT_EQ(net.Serialize("folder.nn", true, 0), 0);
    EXPECT_EQ(net.Serialize("folder.nn", true, 0), 0);
    ASSERT_EQ(recorder.Messages().size(), 1u);
    EXPECT_EQ(recorder.Messages()[0].caption, "Error");
    EXPECT_EQ(recorder.Messages()[0].text,
              "File folder.nn could not be written: Is a directory (..\\Neural\\CMLPNet: 474).\n");
    EXPECT_TRUE(platform::IsDirectory("folder.nn"));
    EXPECT_EQ(platform::ListDirectory("*.tmp*").size(), 0u);
    EXPECT_TRUE(platform::IsFileUnsaved("folder.nn"));

    ASSERT_TRUE(std::filesystem::remove("folder.nn"));
    EXPECT_EQ(net.Serialize("folder.nn", true, 0), 1);
    EXPECT_FALSE(platform::IsFileUnsaved("folder.nn"));
    EXPECT_EQ(recorder.Messages().size(), 1u);
}

}  // namespace
