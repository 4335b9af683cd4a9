/*
 * Turns a JUCE web stream into a Response, with the body either held as text or streamed to a part
 * file. connectForStatus has to run first, because interpretReply picks success or error text from
 * the status it stored. Both body readers compare the received bytes with the announced length
 * through brokeOff, and a broken transfer ends with status 0 and an error text. A finished part
 * file reaches its final name only through movePartFileOnto.
 */
#include "service/api/ReplyReading.h"

#include <cstdio>

namespace veltrane::api
{
namespace
{
constexpr int downloadChunkBytes = 65536;
constexpr int partFileBufferBytes = 16384;

juce::String cutShortText(const juce::URL& url)
{
    return "The connection to " + url.toString(false) + " broke off before the whole reply arrived";
}

// A transfer ended early: the stream reports an error, or fewer bytes came than the reply announced.
bool brokeOff(juce::WebInputStream& stream, juce::int64 received)
{
    // A negative length means the reply announced none, so only the stream's error flag can then
    // show a break. With 1000 bytes announced and 600 received the transfer broke off; with -1
    // announced, 600 bytes count as complete unless the stream reports an error.
    const auto announced = stream.getTotalLength();
    return stream.isError() || (announced >= 0 && received != announced);
}
} // namespace

juce::String connectionFailureText(const juce::URL& url)
{
    return "Failed to open connection to " + url.toString(false);
}

bool connectForStatus(juce::WebInputStream& stream, const juce::URL& url, Response& response)
{
    const bool connected = stream.connect(nullptr);
    response.status = connected ? stream.getStatusCode() : 0;
    if (response.status > 0)
        return true;
    response.status = 0;
    response.error = connectionFailureText(url);
    return false;
}

void readReplyBody(juce::WebInputStream& stream, const juce::URL& url, Response& response)
{
    juce::MemoryOutputStream bytes;
    bytes.writeFromInputStream(stream, -1);
    response.body = bytes.toUTF8();
    if (brokeOff(stream, static_cast<juce::int64>(bytes.getDataSize())))
    {
        // interpretReply is skipped here, so a half-received body is never parsed. The partial
        // text stays in response.body.
        response.status = 0;
        response.json = juce::var();
        response.error = cutShortText(url);
        return;
    }
    interpretReply(response);
}

void interpretReply(Response& response)
{
    if (response.body.isNotEmpty())
    {
        juce::var parsed;
        // Text that doesn't parse is no error in itself: a 200 reply with plain text still
        // succeeds, with its text in body only.
        if (juce::JSON::parse(response.body, parsed).wasOk() && (parsed.isObject() || parsed.isArray()))
            response.json = parsed;
    }
    if (response.status >= 200 && response.status <= 299)
        return;

    response.error = "HTTP " + juce::String(response.status);
    const auto serviceError = response.json.getProperty("error", {});
    if (response.json.isObject() && ! response.json.isArray() && serviceError.isString() && serviceError.toString().isNotEmpty())
        response.error = serviceError.toString();
}

PartFileResult writePartFile(juce::WebInputStream& stream, const juce::File& part, const juce::URL& url,
                             Response& response, const std::atomic<bool>& cancelled)
{
    // FileOutputStream appends to an existing file, so bytes left from an earlier attempt would
    // end up in front of the new body.
    part.deleteFile();
    auto out = std::make_unique<juce::FileOutputStream>(part, partFileBufferBytes);
    if (! out->openedOk())
    {
        response.status = 0;
        response.error = "Couldn't write " + part.getFileName();
        return PartFileResult::notOpened;
    }

    juce::HeapBlock<char> buffer(downloadChunkBytes);
    juce::int64 received = 0;
    for (;;)
    {
        if (cancelled.load())
        {
            // The stream is closed before the delete, since Windows doesn't delete a file that is
            // still open.
            out.reset();
            part.deleteFile();
            return PartFileResult::cancelled;
        }
        const int n = stream.read(buffer.get(), downloadChunkBytes);
        if (n <= 0)
            break;
        received += n;
        if (! out->write(buffer.get(), static_cast<size_t>(n)))
        {
            response.status = 0;
            response.error = "Ran out of disk space writing " + part.getFileName();
            break;
        }
    }
    // Small writes wait in the stream's buffer, so a full disk may show only at this flush. The
    // status check below catches that.
    out->flush();
    if (response.error.isEmpty() && out->getStatus().failed())
    {
        response.status = 0;
        response.error = "Ran out of disk space writing " + part.getFileName();
    }
    out.reset();

    if (response.error.isEmpty() && brokeOff(stream, received))
    {
        response.status = 0;
        response.error = cutShortText(url);
    }
    // An error text alone decides failure here, so the response must come in with an empty error;
    // otherwise a complete part file would be deleted.
    if (response.error.isNotEmpty())
    {
        part.deleteFile();
        return PartFileResult::failed;
    }
    return PartFileResult::written;
}

bool movePartFileOnto(const juce::File& part, const juce::File& target)
{
    // A rename can't cross file systems on POSIX, so the part file belongs on the same volume as
    // the target.
    return std::rename(part.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}
} // namespace veltrane::api
