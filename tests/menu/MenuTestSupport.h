#pragma once

// An editor on a processor of a chosen deliverable, with the service pointed at the in-process fake, an in-memory
// credential store, and the outside actions (message boxes, file manager, browser) recorded instead of done.

#include "editor/VeltraneAudioProcessorEditor.h"
#include "engine/VeltraneAudioProcessor.h"
#include "service/auth/CredentialStore.h"
#include "service/auth/MemoryCredentialBackend.h"
#include "support/FakeService.h"
#include "support/FakeServiceModel.h"
#include "support/MessagePump.h"

#include <JuceHeader.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace veltrane::testing
{
struct ShownMessage
{
    juce::MessageBoxIconType icon;
    juce::String title;
    juce::String message;
};

struct OutsideRecord
{
    std::vector<ShownMessage> messages;
    std::vector<juce::File> folders;
    std::vector<juce::String> addresses;
    juce::String urlRefusal; // what the browser opener answers

    OutsideActions actions()
    {
        OutsideActions a;
        a.showMessage = [this](juce::MessageBoxIconType icon, const juce::String& title, const juce::String& text) {
            messages.push_back({ icon, title, text });
        };
        a.openFolder = [this](const juce::File& folder) {
            folders.push_back(folder);
            return juce::String();
        };
        a.openUrl = [this](const juce::String& address) {
            addresses.push_back(address);
            return urlRefusal;
        };
        return a;
    }
};

// A processor built as the given deliverable, as the framework's wrappers build theirs.
inline std::unique_ptr<VeltraneAudioProcessor> makeProcessor(juce::AudioProcessor::WrapperType type)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(type);
    auto processor = std::make_unique<VeltraneAudioProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

class EditorFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setenv("VELTRANE_API", fake.baseUrl().c_str(), 1);
        previousStore = auth::setCredentialBackend(store);
        open(juce::AudioProcessor::wrapperType_Standalone);
    }

    void TearDown() override
    {
        closeEditor();
        processor.reset();
        fake.releaseHangs();
        auth::setCredentialBackend(previousStore);
        unsetenv("VELTRANE_API");
    }

    // A new processor of that deliverable, with an editor whose outside actions are recorded.
    void open(juce::AudioProcessor::WrapperType type)
    {
        closeEditor();
        processor = makeProcessor(type);
        openEditor();
    }

    void openEditor()
    {
        editor = std::make_unique<VeltraneAudioProcessorEditor>(*processor);
        content = editor->getContent();
        content->outside = outside.actions();
    }

    void closeEditor()
    {
        content = nullptr;
        editor.reset();
    }

    // Linked as if restored from an earlier run.
    void linkAccount(const juce::String& email)
    {
        const auto expiry = juce::String(juce::Time::currentTimeMillis() + 3600000);
        processor->deviceAuth.restoreAccount({ "access-1", "refresh-1", email, expiry, "none", "device-1", "0" });
        ASSERT_EQ(processor->deviceAuth.getState(), auth::State::linked);
    }

    FakeService fake;
    std::shared_ptr<auth::MemoryCredentialBackend> store = std::make_shared<auth::MemoryCredentialBackend>();
    std::shared_ptr<auth::CredentialBackend> previousStore;
    OutsideRecord outside;
    std::unique_ptr<VeltraneAudioProcessor> processor;
    std::unique_ptr<VeltraneAudioProcessorEditor> editor;
    VeltraneEditorContent* content = nullptr;
};
} // namespace veltrane::testing
