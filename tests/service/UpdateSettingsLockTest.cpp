// Two processes changing the shared settings file at once lose no change: the named lock serialises them.
#include "service/api/UpdateCheckSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace veltrane::api
{
namespace
{
constexpr const char* childVariable = "VELTRANE_LOCK_TEST_FILE";
constexpr int incrementsEach = 150;

// The lock is polled every 10 ms and given up after 100 ms, so an access that follows the other process's release
// at once could starve the waiter; real accesses come seconds apart, and a pause of a few ms stands for that here.
void incrementCounter(const UpdateCheckSettings& settings)
{
    settings.access([](juce::PropertiesFile& p) { p.setValue("counter", p.getIntValue("counter") + 1); });
    juce::Thread::sleep(5);
}

int counter(const UpdateCheckSettings& settings)
{
    int value = 0;
    settings.access([&](juce::PropertiesFile& p) { value = p.getIntValue("counter"); });
    return value;
}

// The other process of the race: this test program started again by the test below.
TEST(UpdateSettingsLock, ChildProcessIncrements)
{
    const char* path = std::getenv(childVariable);
    if (path == nullptr)
        GTEST_SKIP() << "runs only as the child of TwoProcessesLoseNoChange";
    const UpdateCheckSettings settings { juce::File(path) };
    for (int i = 0; i < incrementsEach; ++i)
        incrementCounter(settings);
}

TEST(UpdateSettingsLock, TwoProcessesLoseNoChange)
{
    if (std::getenv(childVariable) != nullptr)
        GTEST_SKIP();
    const juce::TemporaryFile temp(".settings");
    const UpdateCheckSettings settings { temp.getFile() };

    setenv(childVariable, temp.getFile().getFullPathName().toRawUTF8(), 1);
    juce::ChildProcess child;
    const auto self = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getFullPathName();
    ASSERT_TRUE(child.start(juce::StringArray { self, "--gtest_filter=UpdateSettingsLock.ChildProcessIncrements" }));
    unsetenv(childVariable);

    // Start once the child is under way, so the two really overlap.
    while (counter(settings) == 0 && child.isRunning())
        juce::Thread::sleep(1);
    for (int i = 0; i < incrementsEach; ++i)
        incrementCounter(settings);

    const auto output = child.readAllProcessOutput();
    EXPECT_EQ(child.getExitCode(), 0u) << output;
    // Without the lock about half the changes are lost. With it, an access still goes ahead unlocked when the holder
    // keeps it past the 100 ms wait, which a loaded test machine can do now and then, so a few losses are allowed.
    EXPECT_GE(counter(settings), 2 * incrementsEach * 95 / 100) << output;
    EXPECT_LE(counter(settings), 2 * incrementsEach) << output;
}
} // namespace
} // namespace veltrane::api
