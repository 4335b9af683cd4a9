#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace veltrane
{
// The one way the product opens anything outside itself (a web page, a folder): xdg-open started with an argument
// list, never through a shell, so nothing in an address that came from a server can run as a command. Only https
// addresses pass, plain http only to this computer, and only characters that an address may hold.

// Starts a program from an argument list (the program first); true when it was started.
using ProgramStarter = std::function<bool(const juce::StringArray& arguments)>;

// Why the address may not be opened, as a sentence for the user; empty when it may.
juce::String checkExternalUrl(const juce::String& address);

// Opens the address in the user's browser. Returns why it was not opened, or empty when xdg-open was started.
juce::String openExternalUrl(const juce::String& address);
juce::String openExternalUrl(const juce::String& address, const ProgramStarter& start);

// Opens an existing folder in the user's file manager, with the same rules for how the program is started.
juce::String openFolder(const juce::File& folder);
juce::String openFolder(const juce::File& folder, const ProgramStarter& start);

// Starts the program found on PATH detached from this process, with /dev/null as its input and output.
bool startDetachedProgram(const juce::StringArray& arguments);
} // namespace veltrane
