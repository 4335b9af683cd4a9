/*
 * Builds the gear menu in two steps: the state becomes a plain list of rows, and the rows become a
 * popup menu. The ids pass through unchanged, so the number the popup reports is the one the
 * choice handler switches on.
 */
#include "editor/SettingsMenu.h"

#include "editor/Utf8.h"
#include "service/api/Versions.h"

namespace veltrane
{
std::vector<SettingsMenuEntry> settingsMenuEntries(const SettingsMenuState& state)
{
    // Both account texts carry the same id, so a choice does not tell which of the two was on
    // show.
    std::vector<SettingsMenuEntry> entries {
        { settingsitem::openPresets, settingstext::openPresets },
        { settingsitem::about, settingstext::about },
        { settingsitem::credits, utf8(settingstext::credits) },
        {},
        state.linked ? SettingsMenuEntry { settingsitem::account,
                                           settingstext::linkedAs + state.linkedEmail + utf8(settingstext::unlink) }
                     : SettingsMenuEntry { settingsitem::account, utf8(settingstext::linkAccount) },
    };
    if (state.standalone)
    {
        // This separator belongs to the debug group and is absent along with it.
        entries.push_back({});
        entries.push_back({ settingsitem::apiPing, settingstext::apiPing });
        entries.push_back({ settingsitem::credentialRoundTrip, settingstext::credentialRoundTrip });
        entries.push_back({ settingsitem::installId, settingstext::installId });
    }
    return entries;
}

juce::PopupMenu makeSettingsPopupMenu(const std::vector<SettingsMenuEntry>& entries)
{
    juce::PopupMenu menu;
    for (const auto& entry : entries)
    {
        // Separators need their own call, because a popup item may not have id 0, the result of a
        // dismissed menu.
        if (entry.isSeparator())
            menu.addSeparator();
        else
            menu.addItem(entry.id, entry.text, true, false);
    }
    return menu;
}

juce::String aboutMessage() { return "Veltrane " + runningVersion() + "\n" + settingstext::maker; }
} // namespace veltrane
