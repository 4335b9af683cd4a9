// Opening outside addresses and folders: which pass, which are refused (and then start nothing), and that the real
// start hands the address to xdg-open as one argument, untouched by any shell.
#include "service/SafeUrlOpener.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace veltrane
{
namespace
{
// Takes the place of the real program start: it notes each argument list and reports success. The
// starter points back to this object, which therefore has to outlive its use.
struct StartRecorder
{
    // One entry per start, with the program's name first and its arguments after it.
    std::vector<juce::StringArray> calls;
    ProgramStarter starter()
    {
        return [this](const juce::StringArray& arguments) {
            calls.push_back(arguments);
            return true;
        };
    }
};

struct AddressCase
{
    const char* address;
    bool opens;
};

// An https address passes with any host, and the scheme may be in upper case; plain http passes
// only for the local machine.
TEST(SafeUrlOpener, OpensHttpsAndLoopbackHttpOnly)
{
    // The refused http rows show that the host is judged as a whole: a loopback number before an @
    // is merely user information, and one after # or ? is no longer part of the host. Shortened
    // and hexadecimal spellings are refused too, as is a number part above 255. Among the https
    // rows, spaces, quotes, backslashes, control characters and a % without two hex digits are
    // refused.
    const AddressCase cases[] = {
        { "https://veltrane.example/link?code=AB-12&x=%2F", true },
        { "HTTPS://Veltrane.Example/Path#frag", true },
        { "https://user@veltrane.example:8443/", true },
        // Harmless without a shell: it reaches xdg-open as one literal argument.
        { "https://veltrane.example/$(id)';x'", true },
        { "http://127.0.0.1:8080/link", true },
        { "http://127.255.0.9/", true },
        { "http://localhost/x", true },
        { "http://[::1]:9/x", true },

        { "", false },
        { "http://veltrane.example/link", false },
        { "http://127.0.0.1@evil.example/", false },
        { "http://evil.example#@127.0.0.1", false },
        { "http://evil.example?@127.0.0.1", false },
        { "http://127.0.0.1.evil.example/", false },
        { "http://localhost.evil.example/", false },
        { "http://127.1/", false },
        { "http://0x7f.0.0.1/", false },
        { "http://127.0.0.256/", false },
        { "http://[::2]/", false },
        { "file:///etc/passwd", false },
        { "javascript:alert(1)", false },
        { "ftp://veltrane.example/", false },
        { "https:veltrane.example", false },
        { "https:///only-a-path", false },
        { "https://veltrane.example/a b", false },
        { " https://veltrane.example/", false },
        { "https://veltrane.example/\"$(id)\"", false },
        { "https://veltrane.example/`id`", false },
        { "https://veltrane.example/x\ny", false },
        { "https://veltrane.example/x\\y", false },
        { "https://veltrane.example/<script>", false },
        { "https://veltrane.example/{a}|^", false },
        { "https://veltrane.example/%zz", false },
        { "https://veltrane.example/%4", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.address);
        // A new recorder for each row keeps the count of starts from carrying over.
        StartRecorder recorder;
        // An empty result means the address was opened; otherwise the text gives the reason.
        const auto refusal = openExternalUrl(c.address, recorder.starter());
        if (c.opens)
        {
            EXPECT_EQ(refusal, "");
            ASSERT_EQ(recorder.calls.size(), 1u);
            // The address is passed on exactly as written, so an upper-case scheme is not
            // rewritten.
            EXPECT_EQ(recorder.calls[0], (juce::StringArray { "xdg-open", c.address }));
        }
        else
        {
            EXPECT_NE(refusal, "") << "a refused address says why";
            EXPECT_TRUE(recorder.calls.empty()) << "nothing is started for a refused address";
        }
    }

    // Letters beyond ASCII must be percent-encoded to pass.
    StartRecorder recorder;
    // Kept out of the table because the rows are plain char strings, which juce::String takes as
    // ASCII; these bytes need fromUTF8.
    EXPECT_NE(openExternalUrl(juce::String::fromUTF8("https://ex\xc3\xa4mple.test/"), recorder.starter()), "");
    EXPECT_TRUE(recorder.calls.empty());
}

TEST(SafeUrlOpener, ReportsAProgramThatDidNotStart)
{
    // The address itself is acceptable, so the error can come only from the starter's false. The
    // text must name the program that did not start.
    const auto refusal = openExternalUrl("https://veltrane.example/", [](const juce::StringArray&) { return false; });
    EXPECT_TRUE(refusal.contains("xdg-open")) << refusal;
}

TEST(SafeUrlOpener, OpensOnlyExistingFolders)
{
    // This picks an unused name but creates nothing, so the first call below meets a folder that
    // does not exist.
    const juce::File folder = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile(
        "opener-folder", {});
    StartRecorder recorder;
    EXPECT_NE(openFolder(folder, recorder.starter()), "");
    // Creating the file also creates its parent folder, which gives the file for the next refusal
    // and the folder for the success after it.
    ASSERT_TRUE(folder.getChildFile("file").create());
    EXPECT_NE(openFolder(folder.getChildFile("file"), recorder.starter()), "") << "a file is not a folder";
    // Checked before the successful call, so that the single entry seen later can only belong to
    // that call.
    EXPECT_TRUE(recorder.calls.empty());

    EXPECT_EQ(openFolder(folder, recorder.starter()), "");
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0], (juce::StringArray { "xdg-open", folder.getFullPathName() }));
    folder.deleteRecursively();
}

// A stand-in xdg-open first on PATH records what it was given; it runs with a working folder where a command
// smuggled into the address would leave a file.
TEST(SafeUrlOpener, StartsXdgOpenWithTheAddressAsItsOneArgument)
{
    const juce::File root = juce::File::getSpecialLocation(juce::File::tempDirectory).getNonexistentChildFile(
        "opener-path", {});
    ASSERT_TRUE(root.createDirectory());
    const auto log = root.getChildFile("arguments.txt");
    const auto fake = root.getChildFile("xdg-open");
    // The script writes the number of its arguments and then one argument per line. It writes to a
    // temporary name and renames it, so the waiting loop cannot see a half-written file. The line
    // ending is set to "\n" because JUCE would otherwise write "\r\n", and the system would not
    // find the interpreter named in the first line.
    ASSERT_TRUE(fake.replaceWithText("#!/bin/sh\n"
                                     "printf '%s\\n' \"$#\" \"$@\" > '" + log.getFullPathName() + ".tmp'\n"
                                     "mv '" + log.getFullPathName() + ".tmp' '" + log.getFullPathName() + "'\n",
                                     false, false, "\n"));
    ASSERT_TRUE(fake.setExecutePermission(true));

    const auto oldPath = juce::SystemStats::getEnvironmentVariable("PATH", "");
    setenv("PATH", (root.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    const auto oldFolder = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE(root.setAsCurrentWorkingDirectory());

    // In a shell, $IFS would act as the space that the address check refuses, so both touch
    // commands would run and leave a file each. The address has to pass the check for this test to
    // reach the real start.
    const juce::String address = "https://veltrane.example/$(touch$IFS./smuggled);touch$IFS./smuggled2";
    // No starter is given, so this goes through the real one.
    EXPECT_EQ(openExternalUrl(address), "");

    // The program runs detached; wait for what it writes. The guard only keeps a broken run from hanging.
    for (int waited = 0; !log.existsAsFile() && waited < 30000; waited += 5)
        juce::Thread::sleep(5);
    ASSERT_TRUE(log.existsAsFile()) << "the stand-in xdg-open never ran";
    // The first line is the argument count. A shell splitting or expanding the address would
    // change the count or the text.
    EXPECT_EQ(juce::StringArray::fromLines(log.loadFileAsString().trimEnd()), (juce::StringArray { "1", address }));
    EXPECT_FALSE(root.getChildFile("smuggled").exists());
    EXPECT_FALSE(root.getChildFile("smuggled2").exists());

    // The working folder is put back before root is deleted, so the process is not left in a
    // folder that no longer exists.
    oldFolder.setAsCurrentWorkingDirectory();
    setenv("PATH", oldPath.toRawUTF8(), 1);
    root.deleteRecursively();
}

TEST(SafeUrlOpener, FailsWhenXdgOpenIsNotInstalled)
{
    const auto oldPath = juce::SystemStats::getEnvironmentVariable("PATH", "");
    // With a single folder that does not exist on the path, the lookup finds no program, and the
    // failure must be reported by the call itself.
    setenv("PATH", "/nonexistent-veltrane-path", 1);
    EXPECT_NE(openExternalUrl("https://veltrane.example/"), "");
    // The environment belongs to the whole process, so later tests would otherwise be unable to
    // find programs.
    setenv("PATH", oldPath.toRawUTF8(), 1);
}
} // namespace
} // namespace veltrane
