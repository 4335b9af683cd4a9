// The standalone program driving a real audio device: a JACK server with its dummy back end, which needs no sound
// card, at a rate other than the holder's 44100 Hz default.
#include "StandaloneHarness.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace veltrane::testing
{
namespace
{
constexpr int serverRate = 48000;
constexpr int serverPeriod = 256;

bool jackInstalled() { return std::string(VELTRANE_JACKD).size() > 0 && std::string(VELTRANE_JACK_LSP).size() > 0; }

CompletedRun listPorts(const RunFolder& folder, const std::vector<std::string>& environment)
{
    return runToCompletion({ VELTRANE_JACK_LSP, "-c" }, environment, folder.logPath("jack_lsp"),
                           std::chrono::milliseconds(5000));
}

// Polls the server's port list until `ready` accepts it; returns the last list.
template <typename Ready>
std::optional<std::string> waitForPorts(const RunFolder& folder, const std::vector<std::string>& environment,
                                        Ready ready)
{
    const auto deadline = std::chrono::steady_clock::now() + startBound;
    while (std::chrono::steady_clock::now() < deadline)
    {
        const auto run = listPorts(folder, environment);
        if (run.status.cleanZero() && ready(run.output))
            return run.output;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

bool connected(const std::string& ports, const std::string& from, const std::string& to)
{
    // jack_lsp -c prints each port followed by its connections, indented by three spaces.
    return ports.find(from + "\n   " + to + "\n") != std::string::npos;
}

TEST(StandaloneAudio, ProcessorRunsOnADummyJackServer)
{
    if (!jackInstalled())
        GTEST_SKIP() << "jackd2 is not installed";

    RunFolder folder("jack");
    const auto server = uniqueName("veltrane-test");
    const auto environment = programEnvironment(folder.home(), Display::none, server);
    ChildProgram jack({ VELTRANE_JACKD, "--no-realtime", "--name", server, "-d", "dummy", "-r",
                        std::to_string(serverRate), "-p", std::to_string(serverPeriod) },
                      environment, folder.logPath("jackd"));
    ASSERT_TRUE(waitForPorts(folder, environment, [](const std::string& ports) {
        return ports.find("system:playback_1") != std::string::npos;
    })) << "the JACK server did not come up:\n" << jack.output();

    {
        // The device the user picked last time, saved at the holder's default rate.
        juce::XmlElement setup("DEVICESETUP");
        setup.setAttribute("deviceType", "JACK");
        setup.setAttribute("audioOutputDeviceName", "system");
        setup.setAttribute("audioInputDeviceName", "system");
        setup.setAttribute("audioDeviceRate", 44100.0);
        ASSERT_TRUE(folder.settingsFile().getParentDirectory().createDirectory());
        const auto settings = openSettings(folder.settingsFile());
        settings->setValue("audioSetup", &setup);
        ASSERT_TRUE(settings->save());
    }

    auto program = startStandalone(folder, environment, "standalone");
    ASSERT_TRUE(program->waitUntilHandling(SIGTERM, startBound)) << program->output();
    const auto ports = waitForPorts(folder, environment, [](const std::string& list) {
        return connected(list, "Veltrane:out_1", "system:playback_1")
            && connected(list, "Veltrane:out_2", "system:playback_2")
            && connected(list, "system:capture_1", "Veltrane:in_1")
            && connected(list, "system:capture_2", "Veltrane:in_2");
    });
    ASSERT_TRUE(ports.has_value()) << "the program's ports never joined the server's graph:\n"
                                   << listPorts(folder, environment).output << "\n" << program->output();

    // Some hundred server periods of processing before the stop request.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_TRUE(program->isRunning()) << program->output();
    program->sendSignal(SIGTERM);
    const auto ended = program->waitForExit(quitBound);
    ASSERT_TRUE(ended.has_value()) << program->output();
    EXPECT_TRUE(ended->cleanZero()) << ended->describe() << "\n" << program->output();
    EXPECT_EQ(frameworkComplaint(program->output()), "");

    const auto settings = openSettings(folder.settingsFile());
    const auto setup = settings->getXmlValue("audioSetup");
    ASSERT_NE(setup, nullptr) << "no device setup saved";
    EXPECT_EQ(setup->getStringAttribute("deviceType"), "JACK");
    EXPECT_EQ(setup->getStringAttribute("audioOutputDeviceName"), "system");
    EXPECT_EQ(setup->getStringAttribute("audioInputDeviceName"), "system");
    // Only an open device reports its rate; the server's rate replaced the 44100 the file held before.
    EXPECT_EQ(setup->getDoubleAttribute("audioDeviceRate"), double(serverRate));
    EXPECT_TRUE(decodeFilterState(settings->getValue("filterState")).isValid());

    const auto jackEnd = jack.stop(quitBound);
    EXPECT_TRUE(jackEnd.cleanZero()) << jackEnd.describe() << "\n" << jack.output();
}
} // namespace
} // namespace veltrane::testing
