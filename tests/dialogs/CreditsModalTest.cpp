// The credits dialog: the Licenses folder it creates and fills, what its links open, where clicks land, and that
// its texts are true of this build and fit their boxes.
#include "DialogTestSupport.h"

#include "dialogs/CreditsModal.h"
#include "dialogs/CreditsTexts.h"
#include "dialogs/LicensesFolder.h"
#include "editor/EditorFonts.h"
#include "editor/Utf8.h"
#include "engine/BuiltInModels.h"
#include "engine/VeltraneAudioProcessor.h"
#include "service/api/AppFolders.h"

#include <gtest/gtest.h>

namespace veltrane
{
namespace
{
namespace text = ui::creditstext;
using testing::pressAt;

// Shows the dialog inside a 1520 by 800 view, with recorded program starts in place of real ones.
// The Licenses folder is deleted before each test because it lives in the app data folder, which
// the tests share.
class Credits : public ::testing::Test
{
protected:
    Credits()
    {
        fonts::installDefaultTypeface();
        view.setBounds(0, 0, 1520, 800);
        view.setVisible(true);
        view.addChildComponent(dialog);
        dialog.setBounds(view.getLocalBounds());
        dialog.startProgram = programs.starter();
        dialog.open();
        licences.deleteRecursively();
    }

    static void click(juce::Button& button)
    {
        // triggerClick only posts a message, so without the pump the handler would not have run
        // when the test goes on.
        button.triggerClick();
        testing::pumpPendingMessages();
    }

    juce::Component view;
    ui::CreditsModal dialog;
    testing::StartedPrograms programs;
    juce::File licences = appDataFolder().getChildFile("Licenses");
    juce::File sources { VELTRANE_LICENSES_DIR };
};

TEST_F(Credits, LicensesButtonCreatesTheFolderFillsItAndOpensIt)
{
    ASSERT_FALSE(licences.exists());
    click(dialog.licensesButton);
    ASSERT_TRUE(licences.isDirectory());
    EXPECT_EQ(ui::licensesFolder(), licences);

    const auto shipped = sources.findChildFiles(juce::File::findFiles, false, "*.txt");
    // An empty source folder would let the loop below pass without comparing anything, so at least
    // four files are required.
    ASSERT_GE(shipped.size(), 4);
    // Equal counts together with the name-by-name comparison mean that the folder holds the
    // shipped texts and nothing else.
    EXPECT_EQ(licences.getNumberOfChildFiles(juce::File::findFiles), shipped.size());
    for (const auto& file : shipped)
        EXPECT_EQ(licences.getChildFile(file.getFileName()).loadFileAsString(), file.loadFileAsString())
            << file.getFileName();
    ASSERT_EQ(programs.calls.size(), 1u);
    EXPECT_EQ(programs.calls[0], juce::StringArray(juce::String("xdg-open"), licences.getFullPathName()));
}

TEST_F(Credits, ReopeningTheFolderRestoresAChangedTextAndKeepsTheUsersOwnFiles)
{
    click(dialog.licensesButton);
    const auto gpl = licences.getChildFile("GPL-3.0.txt");
    // The second click has to overwrite a text of its own but leave alone a file whose name is not
    // among the shipped ones.
    ASSERT_TRUE(gpl.replaceWithText("edited"));
    const auto note = licences.getChildFile("my-notes.txt");
    ASSERT_TRUE(note.replaceWithText("mine"));
    click(dialog.licensesButton);
    EXPECT_EQ(gpl.loadFileAsString(), sources.getChildFile("GPL-3.0.txt").loadFileAsString());
    EXPECT_EQ(note.loadFileAsString(), "mine");
    EXPECT_EQ(programs.calls.size(), 2u);
}

TEST_F(Credits, FolderThatCannotBeMadeFailsSilently)
{
    // A plain file under the folder's name makes creating the directory fail. The fixture has
    // removed the folder, so the name is free.
    ASSERT_TRUE(licences.replaceWithText("a file in the way"));
    EXPECT_FALSE(ui::installLicenseTexts(licences));
    click(dialog.licensesButton); // nothing to open, nothing thrown
    EXPECT_TRUE(programs.calls.empty());
    licences.deleteFile();
}

TEST_F(Credits, LinksOpenTheProfilesFolderAndAMailToTheSupportAddress)
{
    const auto profiles = builtInModelPath(0).getParentDirectory();
    // Removed first, so that the folder found after the click is one the click created. The link's
    // text is a path and does not need the folder to exist.
    profiles.deleteRecursively();
    EXPECT_EQ(dialog.collectionLink.getButtonText(), profiles.getFullPathName());
    click(dialog.collectionLink);
    EXPECT_TRUE(profiles.isDirectory());
    click(dialog.sourceLink);
    EXPECT_EQ(dialog.sourceLink.getButtonText(), utf8(text::sourcePrefix) + ui::CreditsModal::supportAddress());
    ASSERT_EQ(programs.calls.size(), 2u);
    EXPECT_EQ(programs.calls[0], juce::StringArray(juce::String("xdg-open"), profiles.getFullPathName()));
    EXPECT_EQ(programs.calls[1],
              juce::StringArray(juce::String("xdg-open"), "mailto:" + ui::CreditsModal::supportAddress()));
    // JUCE's HyperlinkButton opens its URL by itself when that is well formed, so the URL stays
    // unusable here and startProgram is the only way out.
    EXPECT_FALSE(dialog.collectionLink.getURL().isWellFormed()); // never the framework's own launcher
    EXPECT_FALSE(dialog.sourceLink.getURL().isWellFormed());
}

TEST_F(Credits, ClickBetweenTheTablesStaysOpenAndTheCloseButtonHides)
{
    const auto card = dialog.getCardBounds();
    // The point is 10 px below the collection link, which ends at 399 + 18 = 417 in the card.
    // getComponentAt returning the dialog itself shows that no child takes the click there.
    const juce::Point<int> between { card.getX() + 400, card.getY() + 427 };
    EXPECT_EQ(view.getComponentAt(between), &dialog);
    dialog.mouseDown(pressAt(dialog, between));
    EXPECT_TRUE(dialog.isVisible());
    click(dialog.closeButton);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(Credits, LaysOutTheButtonAndTheLinks)
{
    // The card is 780 by 680 and centred in the 1520 by 800 view, so its corner is the centre
    // (760, 400) less half its size: (370, 60).
    const juce::Point<int> card { 760 - 390, 400 - 340 };
    EXPECT_EQ(dialog.closeButton.getBounds(), juce::Rectangle<int>(744, 10, 24, 24) + card);
    EXPECT_EQ(dialog.collectionLink.getBounds(), juce::Rectangle<int>(30, 399, 720, 18) + card);
    EXPECT_EQ(dialog.licensesButton.getBounds(), juce::Rectangle<int>(30, 614, 160, 26) + card);
    EXPECT_EQ(dialog.sourceLink.getBounds(), juce::Rectangle<int>(206, 614, 544, 26) + card);
}

TEST(CreditsTruth, CaptureRowsFollowTheAmpModelChoices)
{
    VeltraneAudioProcessor processor;
    auto* model = dynamic_cast<juce::AudioParameterChoice*>(processor.parameters.getParameter("amp_model"));
    ASSERT_NE(model, nullptr);
    // Has to stop the test on a mismatch, because the loop indexes captures by the number of
    // choices.
    ASSERT_EQ(model->choices.size(), (int) std::size(text::captures));
    for (int i = 0; i < model->choices.size(); ++i)
        EXPECT_EQ(utf8(text::captures[i].model), model->choices[i]);
}

TEST(CreditsTruth, SoftwareRowsNameTheFrameworkThisBuildUses)
{
    const auto version = juce::String(JUCE_MAJOR_VERSION) + "." + juce::String(JUCE_MINOR_VERSION) + "."
                         + juce::String(JUCE_BUILDNUMBER);
    // The space after the version keeps a build number such as 1 from matching a text that says
    // 12.
    EXPECT_TRUE(utf8(text::software[0].work).startsWith("JUCE " + version + " ")) << text::software[0].work;
    // Every licence named has its full text among the shipped files.
    const juce::File sources { VELTRANE_LICENSES_DIR };
    for (const auto& row : text::software)
    {
        // GPL-3.0-or-later becomes GPL-3.0 and so GPL-3.0.txt; a name without that ending stays
        // whole.
        const auto licence = juce::String(row.licence).upToFirstOccurrenceOf("-or-later", false, false);
        EXPECT_TRUE(sources.getChildFile(licence + ".txt").existsAsFile()) << row.licence;
    }
}

TEST(CreditsTruth, EveryTextFitsItsBox)
{
    fonts::installDefaultTypeface();
    const auto widthOf = [](const juce::String& s, const juce::Font& font) { return font.getStringWidthFloat(s); };
    // The two notes: two lines of 720 at 11 px, with room for word breaks.
    for (const auto* note : { text::capturesNote, text::licenceNote })
        EXPECT_LT(widthOf(utf8(note), fonts::plain(11.0f)), 2 * 720 * 0.9f) << note;
    // Counts along with the rows, since row i describes amp model i and the file name is looked up
    // by that number.
    int index = 0;
    for (const auto& row : text::captures)
    {
        const auto plays = utf8(row.amplifier) + utf8(" \xc2\xb7 plays ") + builtInModelFileName(index++);
        EXPECT_LT(widthOf(plays, fonts::plain(11.0f)), 720.0f) << row.model;
        EXPECT_LT(widthOf(utf8(row.provider), fonts::plain(12.0f)), 150.0f) << row.model;
    }
    for (const auto& row : text::software)
    {
        EXPECT_LT(widthOf(utf8(row.work), fonts::plain(12.0f)), 550.0f) << row.work;
        EXPECT_LT(widthOf(row.licence, fonts::plain(11.0f)), 170.0f) << row.licence;
    }
}
} // namespace
} // namespace veltrane
