/*
 * Builds the addresses and JSON objects for service requests and decides whether an address may be
 * contacted. apiUrl joins a path to the base address, which is read afresh from the environment on
 * each call. serviceAddressRefusal takes the scheme and host out of the address text and lets
 * plain http through only for a loopback host.
 */
#include "service/api/ServiceAddress.h"

#ifndef VELTRANE_SERVICE_URL
    #error "VELTRANE_SERVICE_URL must name the built-in service address"
#endif

namespace veltrane
{
namespace
{
bool isDottedLoopback(const juce::String& host)
{
    const auto parts = juce::StringArray::fromTokens(host, ".", "");
    if (parts.size() != 4)
        return false;
    for (const auto& part : parts)
        if (part.isEmpty() || part.length() > 3 || ! part.containsOnly("0123456789") || part.getIntValue() > 255)
            return false;
    return parts[0].getIntValue() == 127;
}
} // namespace

juce::URL apiBaseUrl()
{
    const auto overridden = juce::SystemStats::getEnvironmentVariable("VELTRANE_API", {});
    return juce::URL(overridden.isNotEmpty() ? overridden : juce::String(VELTRANE_SERVICE_URL));
}

juce::URL apiUrl(const juce::String& path)
{
    auto base = apiBaseUrl().toString(false);
    while (base.endsWithChar('/'))
        base = base.dropLastCharacters(1);
    return juce::URL(base + path);
}

juce::var jsonObject(std::initializer_list<std::pair<juce::String, juce::var>> properties)
{
    // The returned var shares ownership of this reference-counted object, so nothing here deletes
    // it.
    auto* object = new juce::DynamicObject();
    for (const auto& [name, value] : properties)
        object->setProperty(name, value);
    return juce::var(object);
}

juce::String hostOfAddress(const juce::String& address)
{
    // Without "://" this gives an empty text, which serviceAddressRefusal reports as no web
    // address.
    auto rest = address.fromFirstOccurrenceOf("://", false, false);
    for (const auto stop : { '/', '?', '#' })
        rest = rest.upToFirstOccurrenceOf(juce::String::charToString(stop), false, false);
    rest = rest.fromLastOccurrenceOf("@", false, false);
    // Brackets are handled before the port cut, because an IPv6 address holds colons itself:
    // "[::1]:8080" gives "::1".
    if (rest.startsWithChar('['))
        return rest.fromFirstOccurrenceOf("[", false, false).upToFirstOccurrenceOf("]", false, false);
    return rest.upToFirstOccurrenceOf(":", false, false);
}

bool isLoopbackHost(const juce::String& host)
{
    auto bare = host.trimCharactersAtStart("[").trimCharactersAtEnd("]");
    return bare.equalsIgnoreCase("localhost") || bare == "::1" || isDottedLoopback(bare);
}

juce::String serviceAddressRefusal(const juce::URL& address)
{
    const auto text = address.toString(false);
    const auto scheme = text.upToFirstOccurrenceOf("://", false, false).toLowerCase();
    const auto host = hostOfAddress(text);
    if (! text.contains("://") || host.isEmpty())
        return "Refused to contact \"" + text + "\": it is not a web address";
    if (scheme == "https" || (scheme == "http" && isLoopbackHost(host)))
        return {};
    return "Refused to contact " + text
           + ": the Veltrane service is reached only over https (plain http only on this computer), so no account "
             "data was sent";
}
} // namespace veltrane
