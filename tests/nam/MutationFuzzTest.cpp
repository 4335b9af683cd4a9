// Seeded random mutations of the example files: each must load and run, or be refused with std::runtime_error.
// Nothing else (a crash, another exception, a sanitizer report in a checking build) is allowed. The libFuzzer
// target nam_fuzz (nam_fuzz.cpp) explores the same way without a bound.

#include "NamFuzzInput.h"
#include "NamTestSupport.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>

namespace {

using namespace nam_test;

// Edits that keep most of the JSON intact, so that many mutants get past the parser into the model checks.
std::string mutate(const std::string& text, std::mt19937& rng)
{
    static const char* const kTokens[] = {"0", "-1", "1", "2", "3", "65536", "1e9", "2.5", "-0", "null", "true",
                                          "false", "\"\"", "[]", "{}", "\"none\"", "\"gated\"", "\"blended\"",
                                          "\"PReLU\"", "1e-45", "4096"};
    std::string s = text;
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits && !s.empty(); ++e) {
        const std::size_t pos = rng() % s.size();
        switch (rng() % 5) {
        case 0: // replace a number or word with a token
        {
            std::size_t end = pos;
            while (end < s.size() && s[end] != ',' && s[end] != ']' && s[end] != '}' && s[end] != ':')
                ++end;
            std::size_t start = pos;
            while (start > 0 && s[start - 1] != ',' && s[start - 1] != '[' && s[start - 1] != ':' && s[start - 1] != '{')
                --start;
            if (end - start < 40)
                s.replace(start, end - start, kTokens[rng() % std::size(kTokens)]);
            break;
        }
        case 1: // delete a span
            s.erase(pos, 1 + rng() % 16);
            break;
        case 2: // duplicate a span
            s.insert(pos, s.substr(pos, 1 + rng() % 24));
            break;
        case 3: // flip one byte
            s[pos] = static_cast<char>(s[pos] ^ (1 << (rng() % 8)));
            break;
        default: // change a digit
        {
            const std::size_t d = s.find_first_of("0123456789", pos);
            if (d != std::string::npos)
                s[d] = static_cast<char>('0' + rng() % 10);
            break;
        }
        }
    }
    return s;
}

class MutatedModel : public ::testing::TestWithParam<const char*> {};

TEST_P(MutatedModel, LoadsAndRunsOrIsRefused)
{
    const std::string original = readBytes(modelPath(GetParam()));
    ASSERT_FALSE(original.empty());
    std::mt19937 rng(12345);
    const auto scratch = scratchDir() / "mutant.nam";
    int loaded = 0;
    constexpr int kMutants = 300;
    for (int i = 0; i < kMutants; ++i) {
        const std::string m = mutate(original, rng);
        try {
            loaded += runFuzzCase(scratch, reinterpret_cast<const std::uint8_t*>(m.data()), m.size()) ? 1 : 0;
        } catch (const std::exception& e) {
            FAIL() << "mutant " << i << " threw a non-runtime_error: " << e.what();
        }
    }
    // Some mutations (a changed weight digit) leave a valid model; a test where none load explores nothing.
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, kMutants);
}

INSTANTIATE_TEST_SUITE_P(ExampleModels, MutatedModel,
                         ::testing::Values("wavenet.nam", "lstm.nam", "wavenet_condition_dsp.nam",
                                           "slimmable_wavenet.nam", "trainer-identity/wavenet_minimal.nam"),
                         [](const auto& p) {
                             std::string n = p.param;
                             n = n.substr(n.rfind('/') + 1);
                             return n.substr(0, n.find('.'));
                         });

} // namespace
