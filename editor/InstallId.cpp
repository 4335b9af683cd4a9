#include "editor/InstallId.h"

#include "service/api/AppFolders.h"

#include <mutex>

namespace veltrane::installid
{
namespace
{
juce::String storedId(const juce::File& file)
{
    if (! file.existsAsFile())
        return {};
    const auto parsed = juce::JSON::parse(file.loadFileAsString());
    auto* object = parsed.getDynamicObject();
    if (object == nullptr)
        return {};
    // A text, or a number read as one; an object or a list there is no id.
    const auto value = object->getProperty("install_id");
    if (value.isString() || value.isInt() || value.isInt64() || value.isDouble())
        return value.toString();
    return {};
}

// The framework's random UUID carries the version-4 and variant bits; its text is lower-case hexadecimal.
juce::String newId() { return juce::Uuid().toDashedString(); }
} // namespace

juce::String readOrCreate(const juce::File& file)
{
    if (const auto id = storedId(file); id.isNotEmpty())
        return id;

    const auto id = newId();
    // Writing would delete an empty folder of that name to put the file in its place.
    if (! file.isDirectory() && file.getParentDirectory().createDirectory())
    {
        auto* object = new juce::DynamicObject();
        object->setProperty("install_id", id);
        object->setProperty("schema_version", 1);
        file.replaceWithText(juce::JSON::toString(juce::var(object)));
    }
    return id;
}

juce::File configFile() { return appDataFolder().getChildFile(fileName); }

juce::String forThisProcess()
{
    static std::once_flag once;
    static juce::String id;
    std::call_once(once, [] { id = readOrCreate(configFile()); });
    return id;
}
} // namespace veltrane::installid
