// Test main for everything that needs JUCE: a fresh HOME, headless mode, credentials kept in memory, and JUCE's
// message system for the whole run.
#include "service/auth/MemoryCredentialBackend.h"
#include "support/TempHome.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace
{
class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juceInit = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juceInit.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInit;
};
} // namespace

int main(int argc, char** argv)
{
    const auto home = veltrane::testing::useTemporaryHome();
    setenv("VELTRANE_HEADLESS", "1", 1);
    // No test reaches a real keyring unless it puts the Secret Service back itself (on a private bus).
    veltrane::auth::setCredentialBackend(std::make_shared<veltrane::auth::MemoryCredentialBackend>());

    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new JuceEnvironment());
    const int result = RUN_ALL_TESTS();

    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return result;
}
