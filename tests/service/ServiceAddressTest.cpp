// The service address from VELTRANE_API, request addresses, and which addresses the client refuses.
#include "support/ApiTestSupport.h"

#include "service/api/ServiceAddress.h"
#include "support/FakeService.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace veltrane::testing
{
namespace
{
using api::ApiClient;

// Sets VELTRANE_API (or unsets it) for one scope.
class ScopedApiVariable
{
public:
    // An empty optional removes the variable, while an empty string sets it to nothing. Both cases
    // appear in the table below. setenv copies the text, so value need not outlive the
    // constructor.
    explicit ScopedApiVariable(std::optional<std::string> value)
    {
        if (value)
            setenv("VELTRANE_API", value->c_str(), 1);
        else
            unsetenv("VELTRANE_API");
    }
    // Unsets the variable and does not bring back an earlier value, so these scopes should not be
    // nested.
    ~ScopedApiVariable() { unsetenv("VELTRANE_API"); }
};

// One setting of the variable with the base address, the poll address and the verdict expected
// from it.
struct AddressCase
{
    const char* name;
    // No value means that the variable is not set at all.
    std::optional<std::string> variable;
    const char* base;
    const char* pollUrl;
    bool refused;
};

class ServiceAddress : public ::testing::TestWithParam<AddressCase>
{
};

// The base is compared with its query and the request address without one, which is how the
// localhost row shows that ?stage=1 stays in the base.
TEST_P(ServiceAddress, BaseAndRequestAddressesFollowTheVariable)
{
    const auto& c = GetParam();
    ScopedApiVariable variable(c.variable);
    EXPECT_EQ(apiBaseUrl().toString(true), juce::String(c.base));
    EXPECT_EQ(apiUrl("/api/device/poll").toString(false), juce::String(c.pollUrl));
    EXPECT_EQ(serviceAddressRefusal(apiUrl("/api/device/poll")).isNotEmpty(), c.refused);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ServiceAddress,
    ::testing::Values(
        AddressCase { "unset", std::nullopt, "https://api.veltrane.invalid",
                      "https://api.veltrane.invalid/api/device/poll", false },
        AddressCase { "empty", std::string(), "https://api.veltrane.invalid",
                      "https://api.veltrane.invalid/api/device/poll", false },
        AddressCase { "https", std::string("https://svc.example.test/"), "https://svc.example.test/",
                      "https://svc.example.test/api/device/poll", false },
        AddressCase { "loopback_http", std::string("http://127.0.0.1:8123//"), "http://127.0.0.1:8123//",
                      "http://127.0.0.1:8123/api/device/poll", false },
        AddressCase { "localhost_with_query", std::string("http://localhost:8123/?stage=1"),
                      "http://localhost:8123/?stage=1", "http://localhost:8123/api/device/poll", false },
        AddressCase { "remote_http", std::string("http://svc.example.test"), "http://svc.example.test",
                      "http://svc.example.test/api/device/poll", true },
        AddressCase { "only_slashes", std::string("///"), "///", "/api/device/poll", true }),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Covers the check on its own, without a client or a connection. An empty refusal text means the
// address is allowed.
TEST(ServiceAddressRefusal, OnlyHttpsOrPlainHttpToThisComputerIsAllowed)
{
    struct Case
    {
        const char* address;
        bool allowed;
    };
    const Case cases[] = {
        { "https://svc.example.test/api", true },
        { "HTTPS://svc.example.test", true },
        { "http://127.0.0.1:9/api", true },
        { "http://127.8.9.10/api", true },
        { "http://localhost/api", true },
        { "http://[::1]:9/api", true },
        { "http://svc.example.test/api", false },
        { "http://127.0.0.1.example.test/api", false },
        { "http://127.0.0.1@svc.example.test/api", false },
        { "http://10.0.0.1/api", false },
        { "http://1270.0.0.1/api", false },
        { "ftp://127.0.0.1/api", false },
        { "svc.example.test/api", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(serviceAddressRefusal(juce::URL(c.address)).isEmpty(), c.allowed) << c.address;
}

TEST(ServiceAddressRefusal, ClientRefusesARemotePlainHttpAddressBeforeConnecting)
{
    ApiClient client;
    // Nothing listens at this address, and nothing is tried: the answer is the refusal, not a connection failure.
    const juce::URL remote("http://svc.example.test/api/device/poll");
    // Asked twice, so a first refusal must not change how the client answers the next request.
    for (int i = 0; i < 2; ++i)
    {
        const auto r = awaitResponse([&](ApiClient::Callback cb) {
            client.getJson(remote.withParameter("device_id", "d"), std::move(cb), juce::String("access-1"));
        });
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.error.startsWith("Refused to contact http://svc.example.test/api/device/poll")) << r.error;
        // The text also has to mention the scheme that would be accepted.
        EXPECT_TRUE(r.error.contains("https")) << r.error;
    }
    juce::TemporaryFile file;
    // The file has content, so the upload cannot fail for being empty and the refusal must come
    // from the address.
    file.getFile().replaceWithText("x");
    const auto upload = awaitResponse([&](ApiClient::Callback cb) {
        client.putFile(juce::URL("http://svc.example.test/upload"), file.getFile(), "audio/wav", std::move(cb));
    });
    EXPECT_TRUE(upload.error.startsWith("Refused to contact")) << upload.error;
}

// Simple joining would give "//api/device/poll", a different path for the server. The log shows
// the path that really went out.
TEST(ServiceAddressRequests, TrailingSlashOfTheOverrideLeavesOneSlashBeforeThePath)
{
    FakeService fake;
    // Has to be set before apiUrl() is called below, because the address is derived from it.
    ScopedApiVariable variable(fake.baseUrl() + "/");
    ApiClient client;
    const auto r = awaitResponse([&](ApiClient::Callback cb) {
        client.getJson(apiUrl("/api/device/poll").withParameter("device_id", "device-1"), std::move(cb),
                       juce::String("access-1"));
    });
    EXPECT_EQ(r.status, 200);
    ASSERT_EQ(fake.requests().size(), 1u);
    EXPECT_EQ(fake.requests()[0].path, "/api/device/poll");
    EXPECT_EQ(fake.requests()[0].query, "device_id=device-1");
}

TEST(JsonObject, HoldsThePairsInOrderAndIsAnObjectWhenEmpty)
{
    EXPECT_EQ(juce::JSON::toString(jsonObject({}), true), "{}");
    // The key b comes twice. The later value replaces the first but keeps its place, so the result
    // is b = 2 followed by a = "x", with two properties instead of three.
    const auto body = jsonObject({ { "b", 1 }, { "a", "x" }, { "b", 2 } });
    ASSERT_TRUE(body.isObject());
    const auto& properties = body.getDynamicObject()->getProperties();
    ASSERT_EQ(properties.size(), 2);
    EXPECT_EQ(properties.getName(0).toString(), "b");
    EXPECT_EQ(static_cast<int>(properties.getValueAt(0)), 2);
    EXPECT_EQ(properties.getName(1).toString(), "a");
}
} // namespace
} // namespace veltrane::testing
