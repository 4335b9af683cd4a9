// The standalone program as a guitarist meets it, driven from outside through its real window: against the fake
// service and a private keyring it shows the editor, links the account from the gear menu, applies the preset the
// service delivers, and keeps that tone when a stop request ends it.
#include "StandaloneHarness.h"
#include "X11Windows.h"

#include "editor/ContentLayout.h"
#include "editor/EditorSizing.h"
#include "editor/HeaderBarComponent.h"
#include "editor/SettingsMenu.h"
#include "editor/VeltraneLookAndFeel.h"
#include "engine/ParameterIds.h"
#include "engine/ToneDocument.h"
#include "engine/VeltraneAudioProcessor.h"
#include "service/auth/CredentialStore.h"
#include "service/auth/StoredAccount.h"
#include "support/FakeService.h"
#include "support/FakeServiceModel.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

namespace veltrane::testing
{
namespace
{
// The framework's document window around the editor: a 4 px resizing border all round, its own 26 px title bar,
// and a 30 px notice under it while the input is muted (only when the audio device has inputs).
constexpr int windowBorder = 4;
constexpr int titleBarHeight = 26;
constexpr int noticeHeight = 30;

const std::string deliveredPreset = R"({"id": "p-42", "title": "Glass Pad", "preset_json": {"schema_version": 1,
    "amp": {"model": "marshall_plexi", "gain": 0.85, "bass": 0.3, "master": 0.25},
    "effects": {"delay": {"on": true, "time_ms": 375}, "reverb": {"on": true}}}})";

// Where the editor sits in the program's window, found from the window's size.
struct EditorPlace
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    float scale = 1.0f;

    juce::Point<int> onScreen(const WindowBox& window, juce::Point<int> design) const
    {
        return { window.x + left + juce::roundToInt(float(design.x) * scale),
                 window.y + top + juce::roundToInt(float(design.y) * scale) };
    }
};

EditorPlace editorPlace(const WindowBox& window)
{
    EditorPlace place;
    place.left = windowBorder;
    place.width = window.width - 2 * windowBorder;
    place.scale = editorsize::contentScale(place.width);
    place.height = juce::roundToInt(float(editorsize::designHeight) * place.scale);
    place.top = window.height - windowBorder - place.height;
    return place;
}

// The gear button's centre in design units, from the header's own layout.
juce::Point<int> gearCentre()
{
    VeltraneAudioProcessor processor;
    HeaderBarComponent header(processor.parameters);
    header.setBounds(ContentLayout::forSize(editorsize::designWidth, editorsize::designHeight).header);
    return header.settingsButton.getBounds().getCentre();
}

// The middle of the account row inside the gear menu's window, from the menu's rows and the look's row heights.
juce::Point<int> accountRowCentre(int menuWidth)
{
    VeltraneLookAndFeel look;
    const juce::PopupMenu::Options options;
    int y = look.getPopupMenuBorderSizeWithOptions(options);
    for (const auto& entry : settingsMenuEntries({ true, false, {} }))
    {
        int width = 0, height = 0;
        look.getIdealPopupMenuItemSize(entry.text, entry.isSeparator(), options.getStandardItemHeight(), width,
                                       height);
        if (entry.id == settingsitem::account)
            return { menuWidth / 2, y + height / 2 };
        y += height;
    }
    return {};
}

// A stand-in for the user's browser: it notes every address it is asked to open.
std::string installBrowser(const RunFolder& folder)
{
    const auto bin = folder.path("bin");
    std::filesystem::create_directories(bin);
    const auto script = bin + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << folder.path("opened.txt") << "'\n";
    ::chmod(script.c_str(), 0755);
    return bin;
}

std::string readText(const std::string& path) { return juce::File(path).loadFileAsString().toStdString(); }

template <typename Condition>
bool eventually(std::chrono::milliseconds bound, Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + bound;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

std::size_t bearerPolls(const FakeService& fake, const std::string& token)
{
    const auto polls = fake.requestsTo("GET", "/api/device/poll");
    return std::size_t(std::count_if(polls.begin(), polls.end(), [&](const RecordedRequest& request) {
        return request.header("Authorization") == "Bearer " + token && request.queryParam("device_id") == "device-1";
    }));
}

// What the private keyring holds for one of the account's keys, asked the way a user would.
std::string keyringValue(const RunFolder& folder, const char* key)
{
    const auto run = runToCompletion(
        { "/usr/bin/secret-tool", "lookup", "target", auth::credentialTarget(key).toStdString() },
        { std::string("DBUS_SESSION_BUS_ADDRESS=") + std::getenv("DBUS_SESSION_BUS_ADDRESS"), "HOME=" + folder.home() },
        folder.logPath(std::string("secret-") + key), startBound);
    return run.status.cleanZero() ? run.output : std::string("<none: ") + run.status.describe() + ">";
}

// The parameters a fresh processor ends with after the preset's tone document is applied.
std::map<juce::String, double> expectedValues(const std::string& presetText)
{
    VeltraneAudioProcessor reference;
    const auto preset = juce::JSON::parse(juce::String(presetText));
    EXPECT_TRUE(applyPresetDocument(reference.parameters, preset.getProperty("preset_json", {})));
    std::map<juce::String, double> values;
    for (auto* parameter : reference.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            values[ranged->getParameterID()] = ranged->convertFrom0to1(ranged->getValue());
    return values;
}

TEST(StandaloneScenario, LinksFromTheGearMenuAppliesTheDeliveredPresetAndKeepsItOnSigterm)
{
    if (testDisplay().empty())
        GTEST_SKIP() << "needs a display; runs through xvfb-run";
    if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr || ::access("/usr/bin/secret-tool", X_OK) != 0)
        GTEST_SKIP() << "needs a private keyring; runs through run-with-keyring.sh";

    FakeService fake;
    fake.model().pollIntervalMs = 100;
    fake.model().queuePreset(deliveredPreset);

    RunFolder folder("scenario");
    auto environment = programEnvironment(folder.home(), Display::inherited, uniqueName("veltrane-no-jack"));
    // Not headless: the program restores the account and polls for presets as it does for a user.
    environment.erase(std::remove(environment.begin(), environment.end(), "VELTRANE_HEADLESS=1"), environment.end());
    const auto path = std::find_if(environment.begin(), environment.end(),
                                   [](const std::string& entry) { return entry.rfind("PATH=", 0) == 0; });
    const std::string browserPath = installBrowser(folder);
    if (path != environment.end())
        *path = "PATH=" + browserPath + ":" + path->substr(5);
    else
        environment.push_back("PATH=" + browserPath + ":/usr/bin:/bin");
    environment.push_back("VELTRANE_API=" + fake.baseUrl());

    auto program = startStandalone(folder, environment, "standalone");
    ASSERT_TRUE(program->waitUntilHandling(SIGTERM, startBound)) << "did not come up:\n" << program->output();

    // The editor in a real, mapped window of the size the program picks for this screen.
    const auto window = waitForWindowBox(testDisplay(), "Veltrane", startBound);
    ASSERT_TRUE(window.has_value()) << "no window titled \"Veltrane\" showed:\n" << program->output();
    const auto editor = editorPlace(*window);
    const auto screen = juce::Rectangle<int>(0, 0, 1920, 1080);
    const auto expectedSize = editorsize::initialSize(screen);
    EXPECT_EQ(editor.width, expectedSize.x);
    EXPECT_EQ(editor.height, expectedSize.y);
    EXPECT_TRUE(editor.top == windowBorder + titleBarHeight || editor.top == windowBorder + titleBarHeight + noticeHeight)
        << "the editor does not fill the window under its title bar: top " << editor.top;

    // Gear button, then the menu's account row.
    const auto gear = editor.onScreen(*window, gearCentre());
    ASSERT_TRUE(clickOpensWindow(testDisplay(), "Veltrane", gear.x - window->x, gear.y - window->y, startBound))
        << "the gear menu did not open";
    const auto menu = waitForWindowBox(testDisplay(), "menu", startBound);
    ASSERT_TRUE(menu.has_value()) << "the window that opened is not the menu";
    const auto row = accountRowCentre(menu->width);
    ASSERT_TRUE(clickOpensTitledWindow(testDisplay(), menu->x + row.x, menu->y + row.y, "Link Veltrane", startBound))
        << "the link window did not open:\n" << program->output();

    // The dialog asks for a code and opens the service's page in the browser; the user confirms there.
    ASSERT_TRUE(eventually(startBound, [&] { return !fake.requestsTo("POST", "/api/device/register").empty(); }));
    ASSERT_TRUE(eventually(startBound, [&] { return !readText(folder.path("opened.txt")).empty(); }))
        << "the browser was never asked to open the link page";
    EXPECT_EQ(readText(folder.path("opened.txt")), fake.baseUrl() + "/link?code=" + fake.model().userCode + "\n");
    fake.model().approveLink();

    const auto account = fake.model().account();
    ASSERT_TRUE(eventually(startBound, [&] { return bearerPolls(fake, account.accessToken) >= 1; }))
        << "the linked program never asked for presets:\n" << program->output();
    // The poller arms its next request only once it has handled the last reply, so a second request means the
    // delivered preset has been applied.
    ASSERT_TRUE(eventually(startBound, [&] { return bearerPolls(fake, account.accessToken) >= 2; }))
        << program->output();

    EXPECT_EQ(keyringValue(folder, auth::accountKey::accessToken), account.accessToken);
    EXPECT_EQ(keyringValue(folder, auth::accountKey::refreshToken), account.refreshToken);
    EXPECT_EQ(keyringValue(folder, auth::accountKey::linkedEmail), account.email);
    EXPECT_EQ(keyringValue(folder, auth::accountKey::deviceId), account.deviceId);

    program->sendSignal(SIGTERM);
    const auto ended = program->waitForExit(quitBound);
    ASSERT_TRUE(ended.has_value()) << "still running after the stop request:\n" << program->output();
    EXPECT_TRUE(ended->cleanZero()) << ended->describe() << "\n" << program->output();
    EXPECT_EQ(frameworkComplaint(program->output()), "");

    // The request log: one code, a token exchange with it, and no rule of the service's headers broken.
    EXPECT_EQ(fake.requestsTo("POST", "/api/device/register").size(), 1u);
    const auto tokens = fake.requestsTo("POST", "/api/device/token");
    ASSERT_FALSE(tokens.empty());
    for (const auto& request : tokens)
        EXPECT_NE(request.body.find(fake.model().deviceCode), std::string::npos) << request.body;
    EXPECT_EQ(fake.violations(), std::vector<std::string>());

    // The saved state is the delivered tone, value for value.
    ASSERT_TRUE(folder.settingsFile().existsAsFile());
    const auto state = decodeFilterState(openSettings(folder.settingsFile())->getValue("filterState"));
    ASSERT_TRUE(state.isValid()) << "no readable \"filterState\"";
    const auto expected = expectedValues(deliveredPreset);
    VeltraneAudioProcessor fresh;
    for (const auto* changed : { param::ampModel, param::gain, param::master, param::delayOn, param::delayTimeMs })
    {
        auto* parameter = fresh.parameters.getParameter(changed);
        ASSERT_NE(parameter, nullptr);
        ASSERT_NE(parameter->convertFrom0to1(parameter->getDefaultValue()), expected.at(changed))
            << changed << ": the preset must move it off its default";
    }
    for (const auto& [id, value] : expected)
    {
        const auto child = state.getChildWithProperty("id", id);
        ASSERT_TRUE(child.isValid()) << id;
        EXPECT_NEAR(double(child.getProperty("value")), value, 1.0e-4) << id;
    }
}
} // namespace
} // namespace veltrane::testing
