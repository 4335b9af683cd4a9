/*
 * Checks upload addresses from replies and strips their query from text. Refusal messages are
 * fixed strings, so they never repeat any part of the address.
 */
#include "recording/UploadUrl.h"

#include "service/api/ServiceAddress.h"

namespace veltrane::recording
{
namespace
{
juce::String addressPart(const juce::String& url)
{
    return url.upToFirstOccurrenceOf("?", false, false).upToFirstOccurrenceOf("#", false, false);
}
} // namespace

juce::String uploadUrlRefusal(const juce::String& uploadUrl)
{
    const auto address = addressPart(uploadUrl);
    if (uploadUrl.containsAnyOf("\r\n\t ") || ! address.contains("://") || hostOfAddress(address).isEmpty())
        return "server returned an unusable upload URL";
    const auto refusal = serviceAddressRefusal(juce::URL::createWithoutParsing(address));
    return refusal.isEmpty() ? juce::String() : "server returned an upload URL that is not https";
}

juce::String withoutUploadQuery(const juce::String& text, const juce::String& uploadUrl)
{
    if (uploadUrl.isEmpty())
        return text;
    const auto address = addressPart(uploadUrl);
    // The full address is replaced first, while it can still be matched whole; the second
    // replacement then catches text that quotes only the query.
    auto scrubbed = text.replace(uploadUrl, address);
    const auto query = uploadUrl.fromFirstOccurrenceOf("?", false, false);
    if (query.isNotEmpty())
        scrubbed = scrubbed.replace(query, "");
    return scrubbed;
}

juce::String takeIdSegment(const juce::String& takeId)
{
    // Passing false selects the path rules: a space becomes %20 rather than a plus sign, and a
    // slash is escaped too.
    return juce::URL::addEscapeChars(takeId, false);
}
} // namespace veltrane::recording
