#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace veltrane
{
// The standalone program's Save Tone command with its default key Ctrl+S. The command manager's key-mapping set is
// the key listener that the editor content hangs on its top-level window; in the plug-in no such object exists, so
// the host keeps the key.
class ToneCommands : public juce::ApplicationCommandTarget
{
public:
    static constexpr juce::CommandID saveToneId = 0x564C0001;

    ToneCommands();
    ~ToneCommands() override;

    juce::ApplicationCommandTarget* getNextCommandTarget() override;
    void getAllCommands(juce::Array<juce::CommandID>& commands) override;
    void getCommandInfo(juce::CommandID commandID, juce::ApplicationCommandInfo& result) override;
    bool perform(const InvocationInfo& info) override;

    // The listener to add to a window's key listeners.
    juce::KeyListener& keyListener() { return *commandManager.getKeyMappings(); }

    juce::ApplicationCommandManager commandManager;
    std::function<void()> saveAction;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(ToneCommands)
};
} // namespace veltrane
