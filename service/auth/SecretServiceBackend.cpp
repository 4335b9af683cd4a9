/*
 * Keeps credentials in the desktop keyring through libsecret's blocking calls. Each operation
 * first asks mayTry(), then runs its call in runGuarded(), where a watchdog thread cancels it at
 * the deadline. A timeout is noted and makes later operations give up at once for a while, so an
 * unresponsive keyring does not cost a full deadline per entry. Failures come back as false or
 * empty text.
 */
#include "service/auth/SecretServiceBackend.h"

#include <libsecret/secret.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace veltrane::auth
{
namespace
{
// The steady clock is not moved by changes to the system time, which could otherwise stretch or
// cut short the rest after a timeout.
std::int64_t steadyNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

const SecretSchema* veltraneSchema()
{
    // Built once and kept for the life of the process, so the pointer handed out stays valid. The
    // zeroed remainder of the attribute array marks the end of the list.
    static const SecretSchema schema = [] {
        SecretSchema s {};
        s.name = "com.zorqlabs.Veltrane";
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0].name = "target";
        s.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return s;
    }();
    return &schema;
}

// The attributes that name one item; the texts stay owned by the caller.
class TargetAttributes
{
public:
    explicit TargetAttributes(const juce::String& target)
        : utf8(target.toStdString()), table(g_hash_table_new(g_str_hash, g_str_equal))
    {
        // The table has no free functions and stores bare pointers, so the value points into utf8.
        // That text must stay unchanged while the table is in use, and a copy of this object would
        // release the same table twice.
        g_hash_table_insert(table, const_cast<char*>("target"), utf8.data());
    }
    ~TargetAttributes() { g_hash_table_unref(table); }
    TargetAttributes(const TargetAttributes&) = delete;
    TargetAttributes& operator=(const TargetAttributes&) = delete;

    GHashTable* get() const { return table; }

private:
    std::string utf8;
    GHashTable* table;
};

// Cancels the call it guards once the deadline passes; libsecret's blocking calls give up on a cancelled
// cancellable, prompts included.
class CallDeadline
{
public:
    explicit CallDeadline(int deadlineMs) : cancellable(g_cancellable_new())
    {
        // Started in the constructor body, when the mutex, the condition and the flags it uses
        // already exist.
        watchdog = std::thread([this, deadlineMs] {
            std::unique_lock<std::mutex> hold(lock);
            // The predicate covers a call that finishes before the wait begins as well as spurious
            // wake-ups. The wait yields false only if the deadline passed with finished still
            // unset.
            if (!wake.wait_for(hold, std::chrono::milliseconds(deadlineMs), [this] { return finished; }))
            {
                timedOut = true;
                g_cancellable_cancel(cancellable);
            }
        });
    }

    ~CallDeadline()
    {
        {
            // Setting the flag under the lock keeps the wake-up from slipping in between the
            // watchdog's check and its sleep, which would make the join wait out the whole
            // deadline. The cancellable is released after the join because the watchdog may still
            // be cancelling it.
            const std::lock_guard<std::mutex> hold(lock);
            finished = true;
        }
        wake.notify_one();
        watchdog.join();
        g_object_unref(cancellable);
    }

    CallDeadline(const CallDeadline&) = delete;
    CallDeadline& operator=(const CallDeadline&) = delete;

    GCancellable* get() const { return cancellable; }

    bool ranOut()
    {
        const std::lock_guard<std::mutex> hold(lock);
        return timedOut;
    }

private:
    GCancellable* cancellable;
    std::mutex lock;
    std::condition_variable wake;
    bool finished = false;
    bool timedOut = false;
    std::thread watchdog;
};

// Runs one libsecret call under a deadline; returns whether it ended without an error.
template <typename Call>
bool runGuarded(int deadlineMs, Call&& call, bool& ranOut)
{
    GError* error = nullptr;
    CallDeadline deadline(deadlineMs);
    call(deadline.get(), &error);
    // Read before the deadline object is destroyed. It is reported apart from the error, because a
    // call can succeed just as the time runs out.
    ranOut = deadline.ranOut();
    if (error == nullptr)
        return true;
    g_error_free(error);
    return false;
}
} // namespace

SecretServiceBackend::SecretServiceBackend(int callDeadlineMs) : deadlineMs(callDeadlineMs) {}

bool SecretServiceBackend::sessionBusAvailable()
{
    // A set address is taken as it is, without trying to connect.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0')
        return true;
    // Without an address, GLib looks for the user's bus socket and would otherwise try to launch a bus itself.
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    if (runtimeDir == nullptr || *runtimeDir == '\0')
        return false;
    struct stat info {};
    // With /run/user/1000 this looks for /run/user/1000/bus, which must be a socket; a plain file
    // of that name does not count.
    const std::string socketPath = std::string(runtimeDir) + "/bus";
    return ::stat(socketPath.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool SecretServiceBackend::mayTry() const
{
    // Compares times first, so during the rest the environment and the file system are not looked
    // at.
    return steadyNowMs() >= restAfterTimeoutUntilMs.load() && sessionBusAvailable();
}

void SecretServiceBackend::noteTimeout() { restAfterTimeoutUntilMs.store(steadyNowMs() + restAfterTimeoutMs); }

bool SecretServiceBackend::write(const juce::String& target, const juce::String& value)
{
    if (!mayTry())
        return false;
    const TargetAttributes attributes(target);
    const std::string label = target.toStdString();
    const std::string secret = value.toStdString();
    gboolean stored = FALSE;
    bool ranOut = false;
    const bool ok = runGuarded(
        deadlineMs, [&](GCancellable* cancellable, GError** error) {
            stored = secret_password_storev_sync(veltraneSchema(), attributes.get(), SECRET_COLLECTION_DEFAULT,
                                                 label.c_str(), secret.c_str(), cancellable, error);
        },
        ranOut);
    // Noted even if the call succeeded in the end, since a service that slow would hold up the
    // next call too.
    if (ranOut)
        noteTimeout();
    // Both are needed: the call must end without an error and also report that it stored the
    // value.
    return ok && stored != FALSE;
}

juce::String SecretServiceBackend::read(const juce::String& target)
{
    if (!mayTry())
        return {};
    const TargetAttributes attributes(target);
    gchar* found = nullptr;
    bool ranOut = false;
    const bool ok = runGuarded(
        deadlineMs, [&](GCancellable* cancellable, GError** error) {
            // No match gives null without an error, which ends as empty text like a failed read.
            found = secret_password_lookupv_sync(veltraneSchema(), attributes.get(), cancellable, error);
        },
        ranOut);
    if (ranOut)
        noteTimeout();
    juce::String value;
    if (ok && found != nullptr)
        value = juce::String::fromUTF8(found);
    // The text is copied into value first. libsecret's own free function also wipes the secret
    // from memory, which a plain g_free would not do.
    if (found != nullptr)
        secret_password_free(found);
    return value;
}

bool SecretServiceBackend::erase(const juce::String& target)
{
    if (!mayTry())
        return false;
    const TargetAttributes attributes(target);
    bool ranOut = false;
    // A clear that matched nothing ends without an error: the entry is gone all the same.
    const bool ok = runGuarded(
        deadlineMs, [&](GCancellable* cancellable, GError** error) {
            secret_password_clearv_sync(veltraneSchema(), attributes.get(), cancellable, error);
        },
        ranOut);
    if (ranOut)
        noteTimeout();
    // The clear call's own result is left unused, as it is FALSE when nothing matched; only an
    // error counts as failure.
    return ok;
}
} // namespace veltrane::auth
