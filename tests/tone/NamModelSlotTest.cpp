// Loading and running one neural model: load results, what a failed load leaves behind, reset and block handling.

#include "ToneTestSupport.h"

#include "engine/NamModelSlot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <thread>

namespace veltrane
{
namespace
{
using namespace tonetest;
namespace fs = std::filesystem;

// The reference output was made with Reset(48000, 64) and 64-frame blocks.
constexpr int referenceBlock = 64;

std::vector<float> referenceInput() { return readReference("input-2s.f64"); }

float maxDifference(const std::vector<float>& a, const std::vector<float>& b, std::size_t from = 0)
{
    float worst = 0.0f;
    for (std::size_t i = from; i < std::min(a.size(), b.size()); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

void runInBlocks(NamModelSlot& slot, std::vector<float>& samples, int block)
{
    for (std::size_t start = 0; start < samples.size(); start += static_cast<std::size_t>(block))
        slot.process(samples.data() + start,
                     static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(block), samples.size() - start)));
}

class NamModelSlotTest : public ::testing::Test
{
public:
    void SetUp() override
    {
        scratch = fs::temp_directory_path() / ("veltrane-slot-test-" + std::to_string(::getpid()));
        fs::create_directories(scratch);
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(scratch, ignored);
    }

    std::string writeFile(const std::string& name, const std::string& text)
    {
        const auto path = scratch / name;
        std::ofstream(path) << text;
        return path.string();
    }

    fs::path scratch;
};

struct LoadCase
{
    const char* what;
    std::string (*path)(NamModelSlotTest&);
    int result;
    const char* errorStart; // nullptr: no error; "": any non-empty error
};

std::ostream& operator<<(std::ostream& os, const LoadCase& c) { return os << c.what; }

class NamModelSlotLoad : public NamModelSlotTest, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P(NamModelSlotLoad, ResultAndError)
{
    const auto& c = GetParam();
    NamModelSlot slot;
    const std::string path = c.path(*this);
    EXPECT_EQ(slot.load(path), c.result);
    if (c.errorStart == nullptr)
    {
        EXPECT_EQ(slot.getLastError(), "");
        EXPECT_TRUE(slot.hasModel());
        EXPECT_EQ(slot.getPath(), path);
    }
    else
    {
        EXPECT_FALSE(slot.getLastError().empty());
        EXPECT_EQ(slot.getLastError().rfind(c.errorStart, 0), 0u) << slot.getLastError();
        EXPECT_FALSE(slot.hasModel());
        EXPECT_EQ(slot.getPath(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, NamModelSlotLoad,
    ::testing::Values(
        LoadCase {"wavenet", [](NamModelSlotTest&) { return exampleModelPath("wavenet.nam"); }, 0, nullptr},
        LoadCase {"lstm", [](NamModelSlotTest&) { return exampleModelPath("lstm.nam"); }, 0, nullptr},
        LoadCase {"linear", [](NamModelSlotTest&) { return exampleModelPath("trainer-identity/linear_1.nam"); }, 0,
                  nullptr},
        LoadCase {"missing", [](NamModelSlotTest& fixture) { return (fixture.scratch / "nothing.nam").string(); }, 1,
                  "file does not exist: "},
        LoadCase {"folder", [](NamModelSlotTest& fixture) { return fixture.scratch.string(); }, 2, ""},
        LoadCase {"not json", [](NamModelSlotTest& fixture) { return fixture.writeFile("text.nam", "not a model"); }, 2, ""},
        LoadCase {"empty", [](NamModelSlotTest& fixture) { return fixture.writeFile("empty.nam", ""); }, 2, ""},
        LoadCase {"unknown architecture",
                  [](NamModelSlotTest& fixture) {
                      return fixture.writeFile("arch.nam", R"({"version":"0.5.4","architecture":"Nope","config":{},)"
                                                     R"("weights":[]})");
                  },
                  2, ""}));

TEST_F(NamModelSlotTest, MissingFileNamesThePathAndKeepsTheModel)
{
    NamModelSlot slot;
    slot.prepare(testRate, referenceBlock);
    const auto good = exampleModelPath("wavenet.nam");
    ASSERT_EQ(slot.load(good), NamModelSlot::loaded);

    const auto missing = (scratch / "gone.nam").string();
    EXPECT_EQ(slot.load(missing), NamModelSlot::fileMissing);
    EXPECT_EQ(slot.getLastError(), "file does not exist: " + missing);
    EXPECT_TRUE(slot.hasModel());
    EXPECT_EQ(slot.getPath(), good);

    // The earlier model goes on running.
    auto samples = referenceInput();
    slot.prepare(testRate, referenceBlock);
    runInBlocks(slot, samples, referenceBlock);
    EXPECT_LE(maxDifference(samples, readReference("wavenet.out.f64")), 1e-6f);
}

TEST_F(NamModelSlotTest, InvalidFileEmptiesTheSlotAndAudioPassesUnchanged)
{
    NamModelSlot slot;
    slot.prepare(testRate, referenceBlock);
    ASSERT_EQ(slot.load(exampleModelPath("wavenet.nam")), NamModelSlot::loaded);
    EXPECT_EQ(slot.load(writeFile("broken.nam", "{\"version\": \"0.5.4\"")), NamModelSlot::loadFailed);
    EXPECT_FALSE(slot.hasModel());
    EXPECT_EQ(slot.getPath(), "");

    auto samples = sine(440.0, 0.5f, 256);
    const auto before = samples;
    slot.process(samples.data(), 256);
    EXPECT_EQ(samples, before);

    // A later good load clears the error.
    EXPECT_EQ(slot.load(exampleModelPath("lstm.nam")), NamModelSlot::loaded);
    EXPECT_EQ(slot.getLastError(), "");
}

struct ResetCase
{
    const char* what;
    bool prepareBeforeLoad;
    bool prepareAfterLoad;
};

class NamModelSlotReset : public NamModelSlotTest, public ::testing::WithParamInterface<ResetCase>
{
};

TEST_P(NamModelSlotReset, PreparedModelMatchesTheReferenceLibrary)
{
    const auto& c = GetParam();
    NamModelSlot slot;
    if (c.prepareBeforeLoad)
        slot.prepare(testRate, referenceBlock);
    ASSERT_EQ(slot.load(exampleModelPath("wavenet.nam")), NamModelSlot::loaded);
    if (c.prepareAfterLoad)
        slot.prepare(testRate, referenceBlock);

    auto samples = referenceInput();
    runInBlocks(slot, samples, referenceBlock);
    EXPECT_LE(maxDifference(samples, readReference("wavenet.out.f64")), 1e-6f) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Order, NamModelSlotReset,
                         ::testing::Values(ResetCase {"prepare, then load", true, false},
                                           ResetCase {"load before the first prepare, then prepare", false, true},
                                           ResetCase {"prepare, load, prepare again", true, true}));

// A prepare that finds the model just reset for the same rate and block size leaves it; one after audio, or for
// another block size, resets it to the settled start again; and a pair load gives both slots that start.
TEST_F(NamModelSlotTest, PrepareAfterAudioResetsAgain)
{
    const auto reference = readReference("wavenet.out.f64");
    NamModelSlot first, second;
    first.prepare(testRate, referenceBlock);
    second.prepare(testRate, 2 * referenceBlock);
    const auto results = NamModelSlot::loadPair(first, second, exampleModelPath("wavenet.nam"));
    ASSERT_EQ(results, (std::array<int, 2> {NamModelSlot::loaded, NamModelSlot::loaded}));

    for (auto* slot : {&first, &second})
    {
        auto played = referenceInput();
        runInBlocks(*slot, played, referenceBlock);
        EXPECT_LE(maxDifference(played, reference), 1e-6f);
        for (const int block : {referenceBlock, 3 * referenceBlock})
        {
            slot->prepare(testRate, block);
            slot->prepare(testRate, block);
            auto again = referenceInput();
            runInBlocks(*slot, again, referenceBlock);
            EXPECT_LE(maxDifference(again, reference), 1e-6f) << "prepared for " << block;
        }
    }
}

TEST_F(NamModelSlotTest, LoadBeforeThePrepareDoesNotResetTheModel)
{
    // Without a reset the model starts cold: its first samples differ from the settled reference, later ones agree.
    NamModelSlot slot;
    ASSERT_EQ(slot.load(exampleModelPath("wavenet.nam")), NamModelSlot::loaded);
    EXPECT_EQ(slot.getMaxBlockSize(), 0);

    auto samples = referenceInput();
    runInBlocks(slot, samples, referenceBlock);
    const auto reference = readReference("wavenet.out.f64");
    const std::vector<float> head(samples.begin(), samples.begin() + 16), refHead(reference.begin(),
                                                                                  reference.begin() + 16);
    EXPECT_GT(maxDifference(head, refHead), 1e-4f);
    EXPECT_LE(maxDifference(samples, reference, 1000), 1e-6f);
}

TEST_F(NamModelSlotTest, CountZeroOrLessChangesNothing)
{
    NamModelSlot slot;
    slot.prepare(testRate, referenceBlock);
    ASSERT_EQ(slot.load(exampleModelPath("wavenet.nam")), NamModelSlot::loaded);
    std::vector<float> samples(4, 0.25f);
    slot.process(samples.data(), 0);
    slot.process(samples.data(), -3);
    EXPECT_EQ(samples, std::vector<float>(4, 0.25f));
}

TEST_F(NamModelSlotTest, BlocksLongerThanEverBeforeAreProcessedCompletely)
{
    // 64, then the rest of the signal in one block far above the prepared size; and again on a fresh thread,
    // whose own buffers start empty.
    const auto reference = readReference("wavenet.out.f64");
    auto check = [&reference] {
        NamModelSlot slot;
        slot.prepare(testRate, referenceBlock);
        EXPECT_EQ(slot.load(exampleModelPath("wavenet.nam")), NamModelSlot::loaded);
        auto samples = referenceInput();
        slot.process(samples.data(), referenceBlock);
        slot.process(samples.data() + referenceBlock, static_cast<int>(samples.size()) - referenceBlock);
        EXPECT_LE(maxDifference(samples, reference), 1e-6f);
    };
    check();
    std::thread(check).join();
}

TEST_F(NamModelSlotTest, IdentityModelPassesTheSignal)
{
    NamModelSlot slot;
    slot.prepare(testRate, 128);
    ASSERT_EQ(slot.load(exampleModelPath("trainer-identity/linear_1.nam")), NamModelSlot::loaded);
    auto samples = sine(1000.0, 0.5f, 1024);
    const auto before = samples;
    slot.process(samples.data(), 1024);
    EXPECT_LE(maxDifference(samples, before), 1e-7f);
}
} // namespace
} // namespace veltrane
