/*
 * Uploads a file through libcurl, which pulls the body from disk and hands back the reply through
 * callbacks sharing one Transfer. The calling thread blocks in curl_easy_perform until the
 * transfer ends or the progress callback sees the cancel flag. Afterwards cancellation is checked
 * first, then a local read failure, then a connection failure, and only a completed exchange goes
 * to interpretReply. A true result means that response is filled in, not that the upload
 * succeeded.
 */
#include "service/api/StreamedUpload.h"

#include "service/api/ReplyReading.h"

#include <curl/curl.h>

#include <memory>

namespace veltrane::api
{
namespace
{
// Lives on streamFileUpload's stack for one transfer. source and cancelled are borrowed and must
// outlast curl_easy_perform.
struct Transfer
{
    juce::FileInputStream* source = nullptr;
    const std::atomic<bool>* cancelled = nullptr;
    juce::MemoryOutputStream reply;
    bool readFailed = false;
};

size_t readBody(char* buffer, size_t size, size_t count, void* userData)
{
    auto& transfer = *static_cast<Transfer*>(userData);
    // The cap of 1048576 bytes keeps the request within the int that read takes.
    const auto wanted = static_cast<int>(std::min<size_t>(size * count, 1 << 20));
    const auto got = transfer.source->read(buffer, wanted);
    if (got < 0)
    {
        // libcurl reports only an aborted callback, so this flag lets streamFileUpload blame the
        // file rather than the connection. A read of 0 bytes is no failure: it tells libcurl that
        // the body has ended.
        transfer.readFailed = true;
        return CURL_READFUNC_ABORT;
    }
    return static_cast<size_t>(got);
}

size_t writeReply(char* data, size_t size, size_t count, void* userData)
{
    auto& transfer = *static_cast<Transfer*>(userData);
    transfer.reply.write(data, size * count);
    // Any other count would make libcurl end the transfer with a write error.
    return size * count;
}

// A non-zero result makes libcurl abort the transfer. It is called only because CURLOPT_NOPROGRESS
// is set to 0.
int progress(void* userData, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*>(userData)->cancelled->load() ? 1 : 0;
}

struct EasyDeleter
{
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

struct ListDeleter
{
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
} // namespace

bool streamFileUpload(const juce::URL& url, const juce::String& verb, const juce::File& file,
                      const juce::StringArray& headers, int timeoutMs, const std::atomic<bool>& cancelled,
                      Response& response)
{
    const auto couldNotRead = "Couldn't read " + file.getFileName();
    juce::FileInputStream source(file);
    // Taken once, announced as the body length, and compared again after a failed transfer to
    // notice a file that changed meanwhile.
    const auto size = file.getSize();
    if (! file.existsAsFile() || ! source.openedOk() || size <= 0)
    {
        response.status = 0;
        response.error = couldNotRead;
        return true;
    }

    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (easy == nullptr)
    {
        response.status = 0;
        response.error = connectionFailureText(url);
        return true;
    }
    curl_slist* list = nullptr;
    for (const auto& line : headers)
        list = curl_slist_append(list, line.toRawUTF8());
    // No "Expect: 100-continue" wait before the body.
    list = curl_slist_append(list, "Expect:");
    // libcurl keeps only a pointer to the list, so the list has to live until the transfer is
    // over.
    std::unique_ptr<curl_slist, ListDeleter> headerList(list);

    Transfer transfer;
    transfer.source = &source;
    transfer.cancelled = &cancelled;
    const auto address = url.toString(true);
    auto* h = easy.get();
    curl_easy_setopt(h, CURLOPT_URL, address.toRawUTF8());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for time-outs, which would affect the whole multi-threaded
    // process.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_UPLOAD, 1L);
    // CURLOPT_UPLOAD already sends PUT; another verb replaces only the method word, and the body
    // goes out the same way.
    if (verb != "PUT")
        curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, verb.toRawUTF8());
    curl_easy_setopt(h, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
    curl_easy_setopt(h, CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(h, CURLOPT_READDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, writeReply);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(h, CURLOPT_HTTPHEADER, headerList.get());
    // As the framework's own requests: the time-out bounds the connect and any stall, not a long steady transfer.
    const auto timeoutSeconds = static_cast<long>(std::max(1, timeoutMs / 1000));
    // 10000 ms gives 10 seconds, and 500 ms is raised from 0 to 1, since 0 would mean libcurl's
    // default connect limit and no stall check at all. A stall is an average below 100 bytes a
    // second for that long.
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, timeoutSeconds);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 100L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, timeoutSeconds);

    const auto result = curl_easy_perform(h);
    // Tested before the result, so a cancel that arrives just as the transfer completes still
    // drops the reply.
    if (cancelled.load())
        return false;
    // A file cut short while it was going out ends the body early, which is a read failure, not the server's.
    if (transfer.readFailed || (result != CURLE_OK && source.getPosition() > 0 && file.getSize() != size))
    {
        response.status = 0;
        response.error = couldNotRead;
        return true;
    }
    if (result != CURLE_OK)
    {
        response.status = 0;
        response.error = connectionFailureText(url);
        return true;
    }
    // CURLE_OK covers HTTP errors too: a 413 reply gets here, and interpretReply gives it its
    // error text.
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    response.status = static_cast<int>(status);
    response.body = juce::String::fromUTF8(static_cast<const char*>(transfer.reply.getData()),
                                           static_cast<int>(transfer.reply.getDataSize()));
    interpretReply(response);
    return true;
}
} // namespace veltrane::api
