// Request latency against the in-process fake service: from the call to the callback on the message thread.
//
// Run: build/bench/service/service_bench [requests]   (default 50)
// Prints one Markdown table: median, 10th and 90th percentile and worst time, in ms, of
//   - the client's getJson and postJson (a worker thread, JUCE's curl stream, the hop to the message thread);
//   - JUCE's WebInputStream alone, opened and read on the calling thread;
//   - plain libcurl (one easy handle per request, as JUCE makes one per stream), the floor on this machine.
// The gap between the last two is the wait JUCE's curl stream makes before a transfer has a socket to watch.

#include "service/api/ApiClient.h"
#include "support/FakeService.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"

#include <curl/curl.h>
#include <juce_events/juce_events.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

struct Figures
{
    double median, p10, p90, worst;
};

Figures summarise(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) { return ms[static_cast<std::size_t>(q * static_cast<double>(ms.size() - 1))]; };
    const auto n = ms.size();
    const double median = n % 2 == 1 ? ms[n / 2] : 0.5 * (ms[n / 2 - 1] + ms[n / 2]);
    return { median, at(0.1), at(0.9), ms.back() };
}

std::vector<double> time(int count, const std::function<bool()>& request)
{
    std::vector<double> ms;
    for (int i = 0; i < count; ++i)
    {
        const auto start = Clock::now();
        if (! request())
        {
            std::fprintf(stderr, "request %d failed\n", i);
            std::exit(1);
        }
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return ms;
}

bool clientRequest(veltrane::api::ApiClient& client, const juce::URL& url, bool post)
{
    int status = -1;
    auto callback = [&](veltrane::api::Response r) { status = r.status; };
    if (post)
        client.postJson(url, juce::var(new juce::DynamicObject()), callback);
    else
        client.getJson(url, callback);
    veltrane::testing::pumpMessagesUntil([&] { return status != -1; });
    return status == 200;
}

bool juceStreamRequest(const juce::URL& url)
{
    juce::WebInputStream stream(url, false);
    stream.withExtraHeaders("Accept: application/json").withConnectionTimeout(30000);
    return stream.connect(nullptr) && stream.getStatusCode() == 200 && stream.readEntireStreamAsString().isNotEmpty();
}

std::size_t keep(char*, std::size_t size, std::size_t count, void* sink)
{
    static_cast<std::string*>(sink)->append(size * count, ' ');
    return size * count;
}

bool curlRequest(const std::string& url)
{
    std::string body;
    CURL* curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, keep);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    long status = 0;
    const bool ok = curl_easy_perform(curl) == CURLE_OK
                    && curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK;
    curl_easy_cleanup(curl);
    return ok && status == 200 && ! body.empty();
}

void row(const char* name, const std::vector<double>& ms)
{
    const auto f = summarise(ms);
    std::printf("| %s | %.2f | %.2f | %.2f | %.2f |\n", name, f.median, f.p10, f.p90, f.worst);
}
} // namespace

int main(int argc, char** argv)
{
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    veltrane::testing::useTemporaryHome();
    juce::ScopedJuceInitialiser_GUI juceSystem;
    curl_global_init(CURL_GLOBAL_DEFAULT);

    veltrane::testing::FakeService fake;
    const auto base = fake.baseUrl();
    const juce::URL poll(juce::String(base) + "/api/release/latest?platform=linux&current=1.5.3");
    const juce::URL ping(juce::String(base) + "/");
    const juce::URL post(juce::String(base) + "/api/presets/none");
    fake.script("POST", "/api/presets/none", veltrane::testing::Reply::json(200, R"({"ok":true})"));

    veltrane::api::ApiClient client;
    clientRequest(client, ping, false); // warm up: libcurl's first use and the workers' first job

    std::printf("# Web service request latency against the in-process fake (127.0.0.1), %d requests each\n\n",
                count);
    std::printf("| request | median ms | p10 ms | p90 ms | worst ms |\n|---|---|---|---|---|\n");
    row("ApiClient::getJson (release check)", time(count, [&] { return clientRequest(client, poll, false); }));
    row("ApiClient::postJson", time(count, [&] { return clientRequest(client, post, true); }));
    row("juce::WebInputStream on the calling thread", time(count, [&] { return juceStreamRequest(ping); }));
    row("plain libcurl easy handle", time(count, [&] { return curlRequest(base + "/"); }));

    curl_global_cleanup();
    return 0;
}
