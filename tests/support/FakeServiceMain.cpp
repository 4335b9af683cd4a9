// The fake web service as a program, so the standalone can be tried by hand:
//   fake_service [port] [--preset <file>]... [--latest <version>] [--register-fails-once]
// then start the standalone with VELTRANE_API=http://127.0.0.1:<port>. Opening the link page that the device link
// shows approves the link. Each --preset queues the preset object (JSON) in its file for one of the linked device's
// polls, in order; --latest names the newest release; --register-fails-once answers the first link request slowly
// and with a server error. Stops on Ctrl+C.
#include "support/FakeService.h"
#include "support/FakeServiceModel.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <mutex>
#include <unistd.h>
#include <vector>

int main(int argc, char** argv)
{
    std::uint16_t port = 0;
    std::vector<std::string> presetFiles;
    std::string latestVersion;
    bool registerFailsOnce = false;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--preset") == 0 && i + 1 < argc)
            presetFiles.push_back(argv[++i]);
        else if (std::strcmp(argv[i], "--register-fails-once") == 0)
            registerFailsOnce = true;
        else if (std::strcmp(argv[i], "--latest") == 0 && i + 1 < argc)
            latestVersion = argv[++i];
        else
            port = static_cast<std::uint16_t>(std::atoi(argv[i]));
    }

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr); // the fake's threads inherit the mask

    std::atomic<bool> registerFailed { false }; // before the service, whose threads read it until they end
    veltrane::testing::FakeService service(port);
    std::mutex printing;
    service.setTrace([&](const std::string& line) {
        std::lock_guard<std::mutex> lock(printing);
        std::cout << line << std::endl;
    });
    veltrane::testing::FakeServiceModel::Track track;
    track.id = "track-1";
    track.title = "Slow Blues in A";
    track.artistName = "House Band";
    track.bpm = 72;
    service.model().addTrack(track);
    for (const auto& presetFile : presetFiles)
    {
        std::ifstream file(presetFile);
        if (!file)
        {
            std::cerr << "fake_service: cannot read " << presetFile << std::endl;
            return 1;
        }
        std::ostringstream text;
        text << file.rdbuf();
        service.model().queuePreset(text.str());
    }
    if (registerFailsOnce)
        service.scriptHandler("POST", "/api/device/register", [&](const veltrane::testing::RecordedRequest& request) {
            if (!registerFailed.exchange(true))
                return veltrane::testing::Reply::json(503, R"({"error":"unavailable"})").delayed(1500);
            return service.model().answer(request);
        });
    if (!latestVersion.empty())
        service.model().setLatestRelease(latestVersion, "https://veltrane.invalid/releases/" + latestVersion, "1.0.0");

    std::cout << "Fake Veltrane service on " << service.baseUrl() << " (VELTRANE_API=" << service.baseUrl() << ")"
              << std::endl;
    int received = 0;
    sigwait(&stopSignals, &received);
    return 0;
}
