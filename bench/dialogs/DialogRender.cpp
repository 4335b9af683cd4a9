// Renders the dialogs to PNG files for looking at: every state of the account-link dialog (driven through the
// in-process fake service), the save-tone dialog's states and the credits dialog over the editor, all as component
// snapshots without a display, with the tuner, pedal detail and signal chain pictures; and the link dialog in its own
// window on a private Xvfb screen.
//
//   dialog_render snapshots <folder>
//   dialog_render window <file.png>
//   dialog_render window-check     (the overlay rules in a real editor window; prints one line per rule)
#include "TunerAndPedalPictures.h"

#include "dialogs/LinkAccountModal.h"
#include "dialogs/SaveToneTexts.h"
#include "editor/EditorFonts.h"
#include "editor/Utf8.h"
#include "editor/VeltraneAudioProcessorEditor.h"
#include "engine/VeltraneAudioProcessor.h"
#include "service/api/ApiClient.h"
#include "service/auth/CredentialStore.h"
#include "service/auth/MemoryCredentialBackend.h"
#include "support/FakeService.h"
#include "support/FakeServiceModel.h"
#include "support/MessagePump.h"
#include "support/TempHome.h"

#if VELTRANE_DIALOG_RENDER_WINDOW
    #include "PrivateScreen.h"
    #include "support/VirtualDisplay.h"
#endif

#include "support/PictureFiles.h"

#include <JuceHeader.h>

#include <cstdio>
#include <cstdlib>

using namespace veltrane;
using veltrane::testing::snapshot;
using veltrane::testing::writePng;

namespace
{
// Everything the link dialog talks to: the fake service, a client and a link state, with no browser started.
struct LinkRig
{
    // The members are built before this body runs, so the client and the link already exist when
    // the address and the credential backend are put in place. Dialogs are made only after both.
    LinkRig()
    {
        setenv("VELTRANE_API", fake.baseUrl().c_str(), 1);
        auth::setCredentialBackend(std::make_shared<auth::MemoryCredentialBackend>());
    }
    // The link was built on the client, so it goes while the client and the fake service are still
    // there.
    ~LinkRig() { link.reset(); }

    // Replaces the dialog's two ways out to the desktop: starting a program reports success
    // without doing anything, and copying text does nothing. The dialog is handed the rig's link
    // and must not outlive the rig.
    std::unique_ptr<ui::LinkAccountModal> makeDialog()
    {
        auto dialog = std::make_unique<ui::LinkAccountModal>(*link);
        dialog->startProgram = [](const juce::StringArray&) { return true; };
        dialog->copyText = [](const juce::String&) {};
        return dialog;
    }

    // Pumps messages until the dialog itself, not just the link, has reached the state, so a
    // picture taken next shows it. False when that does not happen within 5000 ms.
    static bool await(ui::LinkAccountModal& dialog, auth::State state)
    {
        return testing::pumpMessagesUntil([&] { return dialog.currentState == static_cast<int>(state); }, 5000);
    }

    // The order of declaration matters: the link needs the client when it is built, and members
    // are destroyed in reverse order.
    testing::FakeService fake;
    api::ApiClient client;
    std::unique_ptr<auth::DeviceAuth> link = std::make_unique<auth::DeviceAuth>(client);
};

// Steers the dialog through the service's answers: a reply is scripted before a dialog is made,
// messages are pumped until the state arrives, then the picture is taken. A state that does not
// arrive makes the result false, but the remaining pictures are still drawn.
bool linkStates(const juce::File& folder)
{
    bool ok = true;
    LinkRig rig;
    {
        // The register request is left without an answer, which holds the dialog in its requesting
        // state for as long as the picture needs.
        rig.fake.script("POST", "/api/device/register", testing::Reply::hang());
        auto dialog = rig.makeDialog();
        // A fixed frame of the pulse, so the picture does not depend on how long the run took.
        dialog->pulseFrame = 4;
        ok &= writePng(snapshot(*dialog), folder.getChildFile("link-1-requesting.png"));
        // The dialog goes first, then the script, and only then is the held request let go. The
        // next dialog's request is no longer caught by the hanging reply.
        dialog.reset();
        rig.fake.clearScripts();
        rig.fake.releaseHangs();
    }
    auto dialog = rig.makeDialog();
    ok &= LinkRig::await(*dialog, auth::State::waitingForUser);
    dialog->pulseFrame = 4;
    ok &= writePng(snapshot(*dialog), folder.getChildFile("link-2-waiting.png"));
    rig.fake.model().approveLink();
    // Ticks the link by hand after the approval, so the test need not wait for its timer.
    rig.link->timerCallback();
    ok &= LinkRig::await(*dialog, auth::State::linked);
    ok &= writePng(snapshot(*dialog), folder.getChildFile("link-3-linked.png"));
    rig.link->beginRefresh();
    ok &= LinkRig::await(*dialog, auth::State::refreshing);
    ok &= writePng(snapshot(*dialog), folder.getChildFile("link-4-refreshing.png"));
    dialog.reset();

    // The service answers here with an error status and a message of its own, so the failure shown
    // is a refusal and not a lost connection.
    rig.fake.script("POST", "/api/device/register",
                    testing::Reply::json(503, R"({"error":"Linking is paused for maintenance."})"));
    dialog = rig.makeDialog();
    ok &= LinkRig::await(*dialog, auth::State::failed);
    ok &= writePng(snapshot(*dialog), folder.getChildFile("link-5-failed.png"));
    dialog.reset();

    // The raw strings use the delimiter x because the address contains a bracket followed by a
    // quote, which would end a plain raw string early. The two literals join into one JSON body.
    // The status is 200, so the dialog still gets to its waiting state.
    rig.fake.script("POST", "/api/device/register",
                    testing::Reply::json(200, R"x({"device_code":"d","user_code":"K7QP-4RZM",)x"
                                              R"x("verification_url":"javascript:alert(1)"})x"));
    dialog = rig.makeDialog();
    ok &= LinkRig::await(*dialog, auth::State::waitingForUser);
    dialog->pulseFrame = 10;
    ok &= writePng(snapshot(*dialog), folder.getChildFile("link-6-refused-address.png"));
    return ok;
}

// Draws the save-tone dialog and the credits over one editor. The save states are set straight on
// the dialog's members, so no request is made for them.
bool overlayStates(const juce::File& folder)
{
    bool ok = true;
    VeltraneAudioProcessor processor;
    auto editor = std::make_unique<VeltraneAudioProcessorEditor>(processor);
    auto& content = *editor->getContent();
    auto& save = content.saveToneModal;
    // Delayed work is dropped, so nothing scheduled by the dialog can change it between two
    // pictures.
    save.scheduleAfter = [](int, std::function<void()>) {};

    content.header.setPresetName("Plexi Crunch");
    content.openSaveToneModal();
    ok &= writePng(snapshot(*editor), folder.getChildFile("save-1-not-linked.png"));
    save.close();

    // Restored while the dialog is closed; opening it again then gives the linked picture. The
    // expiry lies one hour ahead.
    processor.deviceAuth.restoreAccount({ "token", "refresh", "player@example.test",
                                          juce::String(juce::Time::currentTimeMillis() + 3600000), {}, {}, "1" });
    content.openSaveToneModal();
    ok &= writePng(snapshot(*editor), folder.getChildFile("save-2-linked.png"));

    // False means that no change message is sent for the text; the toggle below is likewise set
    // without telling its listeners.
    save.descriptionEditor.setText(utf8("Verse rhythm, neck pickup, a touch of spring.\nTurn the delay off for the "
                                        "bridge."),
                                   false);
    save.publicToggle.setToggleState(true, juce::dontSendNotification);
    // The button is off while saving and after a successful save, and on again after each error so
    // that the user can retry. Each row sets the text, the error flag and the button, so nothing
    // is left over from the row before.
    const struct
    {
        const char* file;
        const char* status;
        bool error;
        bool enabled;
    } rows[] = {
        { "save-3-saving.png", ui::savetonetext::saving, false, false },
        { "save-4-saved.png", ui::savetonetext::saved, false, false },
        { "save-5-duplicate.png", ui::savetonetext::duplicate, true, true },
        { "save-6-unreachable.png", ui::savetonetext::unreachable, true, true },
        { "save-7-reconnect.png", ui::savetonetext::reconnectFirst, true, true },
    };
    for (const auto& row : rows)
    {
        save.statusText = utf8(row.status);
        save.statusIsError = row.error;
        save.saveButton.setEnabled(row.enabled);
        ok &= writePng(snapshot(*editor), folder.getChildFile(row.file));
    }
    save.close();

    content.showCredits();
    ok &= writePng(snapshot(*editor), folder.getChildFile("credits.png"));
    // The card's bounds are in the modal's coordinates but crop a picture of the content, which
    // fits as long as the modal starts at the content's top left corner. The 10 pixels leave a
    // margin around the card.
    ok &= writePng(snapshot(content).getClippedImage(content.creditsModal.getCardBounds().expanded(10)),
                   folder.getChildFile("credits-card.png"));
    editor.reset();
    return ok;
}

int snapshots(const juce::File& folder)
{
    folder.createDirectory();
    // Comes before the first picture, since linkStates draws its dialogs without building an
    // editor.
    fonts::installDefaultTypeface();
    bool ok = linkStates(folder);
    // With &= the right-hand side is still called after an earlier failure, so one bad picture
    // does not keep the others from being drawn.
    ok &= overlayStates(folder);
    ok &= bench::tunerAndPedalPictures(folder);
    return ok ? 0 : 1;
}

#if VELTRANE_DIALOG_RENDER_WINDOW
int window(const juce::File& file)
{
    // The private screen has to be up and entered before JUCE starts, because JUCE connects to the
    // display when it is initialised.
    testing::VirtualDisplay display(1280, 720);
    if (!bench::enterPrivateScreen(display))
        return 1;
    juce::ScopedJuceInitialiser_GUI gui;
    fonts::installDefaultTypeface();
    // Stays 1 unless the grab ends well, so each earlier way out counts as a failure.
    int rc = 1;
    {
        LinkRig rig;
        auto* window = ui::LinkAccountModal::show(*rig.link, {});
        // The cast gives null for any other content, and a missing window is allowed for as well;
        // the screen is then grabbed without touching the dialog.
        if (auto* dialog = window != nullptr ? dynamic_cast<ui::LinkAccountModal*>(window->getContentComponent())
                                             : nullptr)
        {
            dialog->startProgram = [](const juce::StringArray&) { return true; };
            LinkRig::await(*dialog, auth::State::waitingForUser);
        }
        // Gives the window time to be mapped and painted before the screen is read.
        testing::pumpMessagesFor(800);
        juce::ChildProcess grab;
        // ImageMagick's import reads the root window, so the picture shows the whole screen. If it
        // cannot be started, rc stays 1.
        if (grab.start(juce::StringArray { "import", "-display", display.name().c_str(), "-window", "root",
                                           file.getFullPathName() }))
        {
            grab.waitForProcessToFinish(30000);
            rc = grab.getExitCode() == 0 && file.existsAsFile() ? 0 : 1;
        }
        std::printf("%s %s\n", rc == 0 ? "wrote" : "FAILED", file.getFullPathName().toRawUTF8());
        // Leaving the modal state takes effect through the message loop, so the pumping below lets
        // the window close while the rig it uses still exists.
        if (window != nullptr)
            window->exitModalState(0);
        testing::pumpMessagesFor(100);
    }
    return rc;
}

// The overlay rules where only a real window can show them: the dialog holds the keyboard focus, Escape typed into
// the window closes it, and a press outside its card closes it without reaching the editor beneath.
int windowCheck()
{
    testing::VirtualDisplay display(1920, 1040);
    if (!bench::enterPrivateScreen(display))
        return 1;
    juce::ScopedJuceInitialiser_GUI gui;
    bool ok = true;
    // Prints the outcome and folds it into ok, so the rules after a broken one are still checked.
    const auto report = [&ok](const char* rule, bool held) {
        std::printf("%s: %s\n", rule, held ? "yes" : "NO");
        ok &= held;
    };
    {
        VeltraneAudioProcessor processor;
        std::unique_ptr<juce::AudioProcessorEditor> editor(processor.createEditorIfNeeded());
        editor->setTopLeftPosition(0, 0);
        editor->addToDesktop(0);
        editor->setVisible(true);
        testing::pumpMessagesFor(800);
        // A component has a peer only once it is on the desktop, so this comes after addToDesktop.
        // Without one there is nothing to send events to.
        auto* peer = editor->getPeer();
        auto& content = *dynamic_cast<VeltraneAudioProcessorEditor&>(*editor).getContent();
        if (peer == nullptr)
            return 1;
        // One click at a point in the window's coordinates: the left button goes down, and an
        // event without buttons 1 ms later releases it. The pumping lets reactions that were
        // posted as messages run before the caller looks at the result.
        const auto press = [peer](juce::Point<float> at) {
            const auto time = juce::Time::getMillisecondCounter();
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                                   juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier),
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   time);
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(),
                                   juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                   time + 1);
            testing::pumpMessagesFor(50);
        };

        // triggerClick only posts the click, so messages must be pumped before the dialog can be
        // open.
        content.header.saveToneButton.triggerClick();
        testing::pumpMessagesFor(200);
        auto& save = content.saveToneModal;
        report("save-tone dialog open", save.isVisible());
        report("title field has the keyboard focus", save.nameEditor.hasKeyboardFocus(false));
        const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier);
        // Sent through the window, so the key travels to whatever holds the focus, as typed keys
        // do. Shift+escape is tried first because the dialog must still be open for the plain
        // escape.
        peer->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey, shift, 0));
        testing::pumpMessagesFor(50);
        report("shift+escape leaves it open", save.isVisible());
        peer->handleKeyPress(juce::KeyPress(juce::KeyPress::escapeKey));
        testing::pumpMessagesFor(50);
        report("escape typed into the title closes it", !save.isVisible());

        // Remembered before the click: if the press got through to the mute button, this value
        // would change.
        const auto muted = processor.inputMute.muted.load();
        content.showCredits();
        testing::pumpMessagesFor(100);
        // The content is laid out 1520 wide and scaled to the window. In an editor 1140 wide the
        // scale is 0.75, and the content's point (1000, 40) is pressed at (750, 30).
        const auto scale = (float) editor->getWidth() / 1520.0f;
        press(content.header.muteButton.getBounds().getCentre().toFloat() * scale);
        report("a press on the view beneath reaches only the dialog", processor.inputMute.muted.load() == muted);
        report("and closes it", !content.creditsModal.isVisible());
        // The press before this one is expected to have closed the credits, so they are opened
        // again.
        content.showCredits();
        testing::pumpMessagesFor(100);
        press(content.creditsModal.getCardBounds().getCentre().toFloat() * scale);
        report("a press inside the card keeps it open", content.creditsModal.isVisible());
        // The processor remembers the editor it made through createEditorIfNeeded and must be told
        // before that editor is deleted.
        processor.editorBeingDeleted(editor.get());
        editor.reset();
    }
    return ok ? 0 : 1;
}
#endif
} // namespace

int main(int argc, char** argv)
{
    testing::useTemporaryHome();
    setenv("VELTRANE_HEADLESS", "1", 1);
    // Without arguments the mode is empty and matches nothing, which leads to the usage text and
    // exit code 2.
    const juce::String mode = argc > 1 ? argv[1] : "";
    if (mode == "snapshots" && argc == 3)
    {
        // Set before JUCE starts, so that it finds no display and the pictures are drawn without
        // one.
        setenv("DISPLAY", ":65000", 1);
        juce::ScopedJuceInitialiser_GUI gui;
        return snapshots(juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]));
    }
#if VELTRANE_DIALOG_RENDER_WINDOW
    // The window modes start JUCE themselves, as their screen must exist first. In a build without
    // them these arguments end at the usage text.
    if (mode == "window" && argc == 3)
        return window(juce::File::getCurrentWorkingDirectory().getChildFile(argv[2]));
    if (mode == "window-check" && argc == 2)
        return windowCheck();
#endif
    std::fprintf(stderr, "usage: dialog_render snapshots <folder> | window <file.png> | window-check\n");
    return 2;
}
