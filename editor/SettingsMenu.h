#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace veltrane
{
// The gear menu's item ids. They are not in display order; the choice handler goes by id, and 0 is a dismissed menu.
namespace settingsitem
{
inline constexpr int none = 0;
inline constexpr int openPresets = 1;
inline constexpr int about = 2;
inline constexpr int apiPing = 3;
inline constexpr int credentialRoundTrip = 4;
inline constexpr int installId = 5;
inline constexpr int account = 6;
inline constexpr int credits = 7;
} // namespace settingsitem

namespace settingstext
{
inline constexpr const char* openPresets = "Open Presets Folder";
inline constexpr const char* about = "About Veltrane";
inline constexpr const char* credits = "Credits & Licenses\xe2\x80\xa6"; // "Credits & Licenses…"
inline constexpr const char* linkAccount = "Link Account\xe2\x80\xa6";    // "Link Account…"
inline constexpr const char* linkedAs = "Linked as ";
inline constexpr const char* unlink = " \xe2\x80\x94 Unlink"; // " — Unlink"
inline constexpr const char* apiPing = "Debug: Test API ping";
inline constexpr const char* credentialRoundTrip = "Debug: Round-trip Keychain";
inline constexpr const char* installId = "Debug: Print InstallId";
inline constexpr const char* maker = "Zorq Labs";
} // namespace settingstext

// What the menu depends on at the moment it opens.
struct SettingsMenuState
{
    bool standalone = false; // the standalone program shows the debug items
    bool linked = false;     // linked or refreshing, with an access token
    juce::String linkedEmail;
};

// One row of the menu; id 0 is a separator.
struct SettingsMenuEntry
{
    int id = settingsitem::none;
    juce::String text;

    bool isSeparator() const { return id == settingsitem::none; }
    bool operator==(const SettingsMenuEntry& other) const { return id == other.id && text == other.text; }
};

// The menu's rows in display order: the always-present items, the account item (link or unlink), then the debug
// items in the standalone program only.
std::vector<SettingsMenuEntry> settingsMenuEntries(const SettingsMenuState& state);

// The framework menu of those rows: every item enabled, none ticked.
juce::PopupMenu makeSettingsPopupMenu(const std::vector<SettingsMenuEntry>& entries);

// The about box's message: the product and its version, the maker on the next line.
juce::String aboutMessage();
} // namespace veltrane
