// The fake web service as a program, so the standalone can be tried by hand:
//   fake_service [port]   then start the standalone with VELTRANE_API=http://127.0.0.1:<port>
// Opening the link page that the device link shows approves the link. Stops on Ctrl+C.
#include "support/FakeService.h"
#include "support/FakeServiceModel.h"

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <unistd.h>

int main(int argc, char** argv)
{
    const auto port = argc > 1 ? static_cast<std::uint16_t>(std::atoi(argv[1])) : std::uint16_t { 0 };

    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr); // the fake's threads inherit the mask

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

    std::cout << "Fake Veltrane service on " << service.baseUrl() << " (VELTRANE_API=" << service.baseUrl() << ")"
              << std::endl;
    int received = 0;
    sigwait(&stopSignals, &received);
    return 0;
}
