// The Save Tone command: its one command and key, what perform does, and the key listener that follows the editor
// content's top-level component, in the standalone program only.
#include "menu/MenuTestSupport.h"

#include "editor/ToneCommands.h"

namespace veltrane
{
namespace
{
TEST(ToneCommands, OneCommandWithCtrlS)
{
    ToneCommands commands;
    juce::Array<juce::CommandID> ids;
    commands.getAllCommands(ids);
    ASSERT_EQ(ids.size(), 1);
    // The number is spelled out instead of using saveToneId, so renumbering the constant fails
    // here.
    EXPECT_EQ(ids[0], 0x564C0001);

    const auto* info = commands.commandManager.getCommandForID(ToneCommands::saveToneId);
    ASSERT_NE(info, nullptr);
    // The three escaped bytes are a single ellipsis character in UTF-8, which is why the text goes
    // through fromUTF8 and not the plain constructor.
    EXPECT_EQ(info->shortName, juce::String::fromUTF8("Save Tone\xe2\x80\xa6"));
    EXPECT_EQ(info->description, "Save the current settings to your Veltrane library");
    EXPECT_EQ(info->categoryName, "Tone");
    // With no flag set, the command is enabled and not ticked.
    EXPECT_EQ(info->flags, 0);
    const auto keys = commands.commandManager.getKeyMappings()->getKeyPressesAssignedToCommand(ToneCommands::saveToneId);
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0], juce::KeyPress('s', juce::ModifierKeys::ctrlModifier, 0));
    EXPECT_EQ(commands.commandManager.getFirstCommandTarget(ToneCommands::saveToneId), &commands);

    // An id the target does not know must leave the caller's info as it was built, with no name
    // and no key.
    juce::ApplicationCommandInfo other(42);
    commands.getCommandInfo(42, other);
    EXPECT_TRUE(other.shortName.isEmpty());
    EXPECT_TRUE(other.defaultKeypresses.isEmpty());
}

TEST(ToneCommands, PerformRunsTheSaveActionForItsCommandOnly)
{
    ToneCommands commands;
    EXPECT_TRUE(commands.perform(juce::ApplicationCommandTarget::InvocationInfo(ToneCommands::saveToneId)))
        << "an empty action still counts as handled";
    int saves = 0;
    commands.saveAction = [&saves] { ++saves; };
    // A foreign id is turned down through the return value, and the save action stays untouched
    // even though one is set by now.
    EXPECT_FALSE(commands.perform(juce::ApplicationCommandTarget::InvocationInfo(7)));
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(commands.perform(juce::ApplicationCommandTarget::InvocationInfo(ToneCommands::saveToneId)));
    EXPECT_EQ(saves, 1);
}

class CommandHost : public testing::EditorFixture
{
};

TEST_F(CommandHost, ListenerFollowsTheTopLevelComponent)
{
    ASSERT_NE(content->toneCommands, nullptr);
    EXPECT_EQ(content->keyListenerHost.getComponent(), editor.get());

    // Two levels of parents tell the top-level component from the direct parent: the listener has
    // to go to window and not to inner. Each removal then makes a lower component the top one,
    // first inner and then the editor itself.
    juce::Component window, inner;
    window.addAndMakeVisible(inner);
    inner.addAndMakeVisible(*editor);
    EXPECT_EQ(content->keyListenerHost.getComponent(), &window);
    window.removeChildComponent(&inner);
    EXPECT_EQ(content->keyListenerHost.getComponent(), &inner);
    inner.removeChildComponent(editor.get());
    EXPECT_EQ(content->keyListenerHost.getComponent(), editor.get());

    // A host that is deleted while it carries the listener is simply left behind.
    {
        // The inner scope ends the host's life while the editor is still alive. A component does
        // not own its children, so its destructor only detaches the editor, which becomes its own
        // top level again.
        juce::Component shortLived;
        shortLived.addAndMakeVisible(*editor);
        EXPECT_EQ(content->keyListenerHost.getComponent(), &shortLived);
    }
    EXPECT_EQ(editor->getParentComponent(), nullptr);
    EXPECT_EQ(content->keyListenerHost.getComponent(), editor.get());
}

TEST_F(CommandHost, ThePlugInHasNoCommand)
{
    // Opened as a plug-in, the content creates no commands, and joining a window must not install
    // a key listener either, so Ctrl+S is left to the host.
    open(juce::AudioProcessor::wrapperType_VST3);
    EXPECT_EQ(content->toneCommands, nullptr);
    juce::Component window;
    window.addAndMakeVisible(*editor);
    EXPECT_EQ(content->keyListenerHost.getComponent(), nullptr);
    window.removeChildComponent(editor.get());
}

TEST_F(CommandHost, CommandOpensTheSaveDialogAsSaveToneDoes)
{
    // The second argument turns off asynchronous invocation: the command has run by the time this
    // returns, and the dialog can be checked without pumping messages.
    const auto invoke = [this] {
        return content->toneCommands->commandManager.invokeDirectly(ToneCommands::saveToneId, false);
    };
    ASSERT_TRUE(invoke());
    EXPECT_TRUE(content->saveToneModal.isVisible());
    EXPECT_FALSE(content->saveToneModal.statusText.isEmpty()) << "unlinked: the link hint";
    // The typed text is the witness: a second invocation that opened the dialog afresh instead of
    // raising it would lose the text.
    content->saveToneModal.nameEditor.setText("typed", false);
    ASSERT_TRUE(invoke());
    EXPECT_EQ(content->saveToneModal.nameEditor.getText(), "typed") << "an open dialog is only brought forward";
}

TEST_F(CommandHost, ACopiedActionOutlivingTheEditorDoesNothing)
{
    // The action is copied before the editor closes, since the content that holds toneCommands
    // goes with it. The copy can then be called only if it checks for itself that its editor is
    // still there.
    const auto action = content->toneCommands->saveAction;
    closeEditor();
    action();
    // There is no state left to compare; getting here without a crash is the result.
    SUCCEED();
}
} // namespace
} // namespace veltrane
