/*
 * Registers a single command with its default key in a command manager and sends its invocation to
 * the owner's callback. The manager asks this object what commands exist and how they are
 * described, then calls perform when the key or another trigger fires.
 */
#include "editor/ToneCommands.h"

#include "editor/Utf8.h"

namespace veltrane
{
namespace
{
constexpr const char* saveToneName = "Save Tone\xe2\x80\xa6"; // Save Tone…
constexpr const char* saveToneDescription = "Save the current settings to your Veltrane library";
constexpr const char* toneCategory = "Tone";
} // namespace

ToneCommands::ToneCommands()
{
    // Registration must come first: the reset builds the key map from the default keys of commands
    // already registered.
    commandManager.registerAllCommandsForTarget(this);
    commandManager.getKeyMappings()->resetToDefaultMappings();
    commandManager.setFirstCommandTarget(this);
}

ToneCommands::~ToneCommands()
{
    // The manager is a member and outlives this body, so its pointer to this target is cleared
    // first.
    saveAction = nullptr;
    commandManager.setFirstCommandTarget(nullptr);
}

// Null ends the target chain here.
juce::ApplicationCommandTarget* ToneCommands::getNextCommandTarget() { return nullptr; }

void ToneCommands::getAllCommands(juce::Array<juce::CommandID>& commands) { commands.add(saveToneId); }

void ToneCommands::getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result)
{
    if (commandID != saveToneId)
        return;
    result.setInfo(utf8(saveToneName), saveToneDescription, toneCategory, 0);
    result.addDefaultKeypress('s', juce::ModifierKeys::ctrlModifier);
}

bool ToneCommands::perform(const InvocationInfo& info)
{
    if (info.commandID != saveToneId)
        return false;
    // Without a callback the command does nothing but still counts as handled.
    if (saveAction)
        saveAction();
    return true;
}
} // namespace veltrane
