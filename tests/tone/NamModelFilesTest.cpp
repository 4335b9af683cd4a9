// The engine's parsed model files: a path read again with the same bytes shares its parse, any change parses anew,
// a failing file is forgotten, and only as many paths are kept as there are built-in models.

#include "ToneTestSupport.h"

#include "engine/BuiltInModels.h"
#include "engine/NamModelFiles.h"
#include "nam/get_dsp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace veltrane
{
namespace
{
using namespace tonetest;
namespace fs = std::filesystem;

class NamModelFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("veltrane-model-files-" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    std::string put(const std::string& name, const std::string& example)
    {
        const auto target = folder / name;
        fs::copy_file(exampleModelPath(example), target, fs::copy_options::overwrite_existing);
        return target.string();
    }

    fs::path folder;
};

double firstOutputOf(const nam::ModelFile& file)
{
    auto model = file.build();
    model->Reset(48000.0, 64);
    double in[64], out[64];
    for (int i = 0; i < 64; ++i)
        in[i] = 0.3 * std::sin(0.05 * i);
    double* ip = in;
    double* op = out;
    model->process(&ip, &op, 64);
    return out[63];
}

TEST_F(NamModelFilesTest, SameBytesShareTheParseChangedBytesParseAgain)
{
    NamModelFiles files;
    const auto path = put("amp.nam", "wavenet.nam");
    const auto first = files.read(path);
    const auto again = files.read(path);
    EXPECT_TRUE(again.sharesParseWith(first));
    EXPECT_EQ(firstOutputOf(again), firstOutputOf(nam::ModelFile::read(path)));

    // Another file with the same bytes is parsed for itself: only a path's own earlier parse is shared.
    const auto twin = files.read(put("twin.nam", "wavenet.nam"));
    EXPECT_FALSE(twin.sharesParseWith(first));

    put("amp.nam", "wavenet_a1_standard.nam");
    const auto changed = files.read(path);
    EXPECT_FALSE(changed.sharesParseWith(first));
    EXPECT_EQ(firstOutputOf(changed), firstOutputOf(nam::ModelFile::read(exampleModelPath("wavenet_a1_standard.nam"))));
    EXPECT_NE(firstOutputOf(changed), firstOutputOf(first));
}

TEST_F(NamModelFilesTest, AFailingFileIsForgottenAndItsErrorNamesIt)
{
    NamModelFiles files;
    const auto path = put("amp.nam", "wavenet.nam");
    const auto good = files.read(path);
    ASSERT_EQ(files.size(), 1);

    std::ofstream(path, std::ios::trunc) << "{ not json";
    try
    {
        files.read(path);
        FAIL() << "a broken file was read";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_EQ(files.size(), 0);

    // The old bytes again are parsed anew, since nothing of the path is kept.
    put("amp.nam", "wavenet.nam");
    EXPECT_FALSE(files.read(path).sharesParseWith(good));
}

TEST_F(NamModelFilesTest, KeepsOnePathPerBuiltInModel)
{
    NamModelFiles files;
    std::vector<nam::ModelFile> firstReads;
    for (int i = 0; i <= builtInModelCount; ++i)
        firstReads.push_back(files.read(put("m" + std::to_string(i) + ".nam", "wavenet.nam")));
    EXPECT_EQ(files.size(), builtInModelCount);
    // The oldest went; the newest is still shared.
    EXPECT_FALSE(files.read((folder / "m0.nam").string()).sharesParseWith(firstReads[0]));
    EXPECT_TRUE(files.read((folder / ("m" + std::to_string(builtInModelCount) + ".nam")).string())
                    .sharesParseWith(firstReads.back()));
}
} // namespace
} // namespace veltrane
