/*
 * Answers HTTP requests from in-memory state, so a client can link, refresh tokens, fetch presets
 * and tracks, and upload takes without a real service. answer() checks the bearer token first,
 * then tries the endpoints in turn and hands take requests to answerTakes(). Setters and getters
 * share one mutex with answer(), so a test can change or read the state while requests are being
 * served. Linking goes from register to token, which stays pending until approval. A take must be
 * created before its files are uploaded, and each file uploaded before it is committed.
 */
#include "support/FakeServiceModel.h"

#include "support/HttpText.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace veltrane::testing
{
namespace
{
using nlohmann::json;

Reply jsonReply(int status, const json& value) { return Reply::json(status, value.dump()); }
// The inner pair has a string first, so nlohmann::json builds an object from the braces: code
// "not_found" gives {"error":"not_found"}.
Reply errorReply(int status, const std::string& code) { return jsonReply(status, json { { "error", code } }); }

// The request body as a JSON object, or nothing when it is not one.
json bodyObject(const RecordedRequest& request)
{
    // With exceptions turned off, malformed text yields a discarded value, which is not an object
    // and so becomes null below. Arrays and bare strings end up as null too.
    auto parsed = json::parse(request.body, nullptr, false);
    return parsed.is_object() ? parsed : json();
}

// A missing key, a value that is not a string and a null object all read as empty, so callers
// reject them with one empty() test.
std::string textMember(const json& object, const char* key)
{
    // contains() has to come first, because operator[] on a const object requires the key to
    // exist.
    if (object.is_object() && object.contains(key) && object[key].is_string())
        return object[key].get<std::string>();
    return {};
}

// Patterns start with "" because splitPath() yields an empty segment before the leading slash. A
// "*" stands for exactly one segment, whatever its text.
bool is(const std::vector<std::string>& segments, std::initializer_list<const char*> want)
{
    // Equal sizes are required before std::equal, which reads as many segments as the pattern has.
    if (segments.size() != want.size())
        return false;
    return std::equal(want.begin(), want.end(), segments.begin(),
                      [](const char* w, const std::string& s) { return w[0] == '*' || s == w; });
}
} // namespace

FakeServiceModel::FakeServiceModel(std::string baseUrl) : base(std::move(baseUrl)) {}

void FakeServiceModel::approveLink()
{
    std::lock_guard<std::mutex> lock(mutex);
    approved = true;
}

bool FakeServiceModel::linkApproved() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return approved;
}

void FakeServiceModel::setAccount(const Account& account)
{
    std::lock_guard<std::mutex> lock(mutex);
    current = account;
}

FakeServiceModel::Account FakeServiceModel::account() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return current;
}

void FakeServiceModel::setLatestRelease(const std::string& version, const std::string& pageUrl,
                                        const std::string& minSupported)
{
    std::lock_guard<std::mutex> lock(mutex);
    releaseVersion = version;
    releasePage = pageUrl;
    releaseMinSupported = minSupported;
}

// Kept as text and parsed only when a poll delivers it.
void FakeServiceModel::queuePreset(const std::string& presetJson)
{
    std::lock_guard<std::mutex> lock(mutex);
    presets.push_back(presetJson);
}

void FakeServiceModel::addTrack(const Track& track)
{
    std::lock_guard<std::mutex> lock(mutex);
    tracks.push_back(track);
}

std::vector<std::string> FakeServiceModel::savedTones() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return tones;
}

// Returns a copy, so the caller can inspect the take after the lock is gone while requests go on
// changing the stored one.
std::optional<FakeServiceModel::Take> FakeServiceModel::take(const std::string& takeId) const
{
    std::lock_guard<std::mutex> lock(mutex);
    if (auto it = takes.find(takeId); it != takes.end())
        return it->second;
    return std::nullopt;
}

void FakeServiceModel::requireRoles(const std::vector<std::string>& roles)
{
    std::lock_guard<std::mutex> lock(mutex);
    requiredRoles = roles;
}

// Works from method and path alone and needs no lock. answer() does not consult it, so a caller
// that wants the rule enforced has to ask.
bool FakeServiceModel::forbidsAuthorization(const std::string& method, const std::string& path)
{
    const auto segments = splitPath(path);
    // rfind with position 0 can match only at the start, which makes it a prefix test.
    return (method == "POST" && path.rfind("/api/device/", 0) == 0 && path != "/api/device/poll")
           || (method == "GET" && path == "/api/release/latest") || (method == "GET" && path == "/")
           || (method == "PUT" && is(segments, { "", "upload", "*", "*" }));
}

// The preset and content paths need the token for every method, so an unsupported method there
// gets 401 without a token and 404 with one.
bool FakeServiceModel::needsBearer(const std::string& method, const std::string& path)
{
    return (method == "GET" && path == "/api/device/poll") || path == "/api/presets/custom"
           || path.rfind("/api/content/", 0) == 0;
}

// Call with the mutex held. The comparison is exact, including "Bearer" and its single space, and
// uses the current token, so a refresh or setAccount() takes effect at the next request.
bool FakeServiceModel::bearerMatches(const RecordedRequest& request) const
{
    return request.header("Authorization") == "Bearer " + current.accessToken;
}

// Reads the account without locking, so the caller must hold the mutex. Only the device-code
// exchange includes beta_status; a refresh leaves it out.
Reply FakeServiceModel::tokenReply(bool includeBeta)
{
    json user { { "email", current.email }, { "artist_seat", current.artistSeat } };
    if (includeBeta)
        user["beta_status"] = current.betaStatus;
    return jsonReply(200, json { { "access_token", current.accessToken },
                                 { "refresh_token", current.refreshToken },
                                 { "expires_in", current.expiresInSeconds },
                                 { "user", user },
                                 { "device_id", current.deviceId } });
}

Reply FakeServiceModel::answer(const RecordedRequest& request)
{
    const auto& method = request.method;
    const auto& path = request.path;
    const auto segments = splitPath(path);
    const auto body = bodyObject(request);

    // Held until the reply is built, so each request sees and changes the state as one step. The
    // mutex is not recursive: code below must use the fields directly, since calling a locking
    // member such as approveLink() would deadlock.
    std::lock_guard<std::mutex> lock(mutex);
    if (needsBearer(method, path) && ! bearerMatches(request))
        return errorReply(401, "unauthorized");

    if (method == "GET" && path == "/")
        return jsonReply(200, json { { "service", "veltrane-fake" }, { "ok", true } });

    // The visit itself approves the link; the reply does not depend on the code parameter.
    if (method == "GET" && path == "/link")
    {
        approved = true;
        return Reply::text(200, "<html><body>Device linked. You can close this page.</body></html>", "text/html");
    }

    // Hands out the same codes each time and leaves the approval as it is, so registering again
    // after approval goes straight to tokens.
    if (method == "POST" && path == "/api/device/register")
    {
        if (textMember(body, "device_name").empty())
            return errorReply(400, "device_name_required");
        return jsonReply(200, json { { "device_code", deviceCode },
                                     { "user_code", userCode },
                                     { "verification_url", base + "/link?code=" + userCode },
                                     { "interval_ms", pollIntervalMs } });
    }

    if (method == "POST" && path == "/api/device/token")
    {
        if (textMember(body, "device_code") != deviceCode)
            return errorReply(400, "invalid_device_code");
        // A pending link is a 202, not an error, so the client can tell "keep polling" from a
        // wrong device code.
        if (! approved)
            return jsonReply(202, json { { "status", "pending" } });
        return tokenReply(true);
    }

    if (method == "POST" && path == "/api/device/refresh")
    {
        if (textMember(body, "refresh_token") != current.refreshToken)
            return errorReply(401, "invalid_refresh_token");
        // Both tokens are replaced together. The counter starts at 1, so the first refresh gives
        // access-2 and refresh-2, and the default access-1 and refresh-1 stop working.
        ++tokenGeneration;
        current.accessToken = "access-" + std::to_string(tokenGeneration);
        current.refreshToken = "refresh-" + std::to_string(tokenGeneration);
        return tokenReply(false);
    }

    if (method == "GET" && path == "/api/device/poll")
    {
        if (request.queryParam("device_id") != current.deviceId)
            return errorReply(404, "unknown_device");
        if (presets.empty())
            return jsonReply(200, json { { "status", "none" } });
        auto preset = json::parse(presets.front(), nullptr, false);
        // Removed before the reply goes out, so a preset is handed out once even if the client
        // loses the answer. The oldest goes first.
        presets.erase(presets.begin());
        return jsonReply(200, json { { "status", "delivered" }, { "preset", preset } });
    }

    if (method == "GET" && path == "/api/release/latest")
    {
        // Both parameters must be present and not empty, but their values do not affect the
        // release returned.
        if (request.queryParam("platform").empty() || request.queryParam("current").empty())
            return errorReply(400, "platform_and_current_required");
        return jsonReply(200, json { { "version", releaseVersion },
                                     { "pageUrl", releasePage },
                                     { "minSupported", releaseMinSupported } });
    }

    if (method == "POST" && path == "/api/presets/custom")
    {
        const auto title = textMember(body, "title");
        if (title.empty() || ! body.contains("preset"))
            return errorReply(400, "title_and_preset_required");
        // Stored bodies parse without error because each passed bodyObject() before being saved.
        // Titles are compared exactly, so a different case counts as a new title.
        for (const auto& saved : tones)
            if (textMember(json::parse(saved), "title") == title)
                return errorReply(409, "duplicate_title");
        tones.push_back(request.body);
        // Numbered after the push, so the first saved tone is tone-1.
        return jsonReply(201, json { { "id", "tone-" + std::to_string(tones.size()) }, { "title", title } });
    }

    if (method == "GET" && path == "/api/content/tracks")
    {
        // Starts as an explicit array so that having no tracks gives [] and not null.
        auto list = json::array();
        for (const auto& t : tracks)
            list.push_back(json { { "id", t.id },
                                  { "title", t.title },
                                  { "artist_name", t.artistName },
                                  { "content_type", t.contentType },
                                  { "assigned", t.assigned },
                                  { "bpm", t.bpm } });
        return jsonReply(200, json { { "tracks", list } });
    }

    // "/api/content/tracks/track-1/download" splits into "", "api", "content", "tracks",
    // "track-1", "download", which puts the id at index 4.
    if (method == "GET" && is(segments, { "", "api", "content", "tracks", "*", "download" }))
    {
        for (const auto& t : tracks)
            if (t.id == segments[4])
                return Reply::text(200, t.bytes, t.contentType);
        return errorReply(404, "unknown_track");
    }

    // This prefix is broad on purpose of routing only: paths that fit no take endpoint get their
    // 404 from answerTakes().
    if (path.rfind("/api/content/takes", 0) == 0 || (method == "PUT" && is(segments, { "", "upload", "*", "*" })))
        return answerTakes(request, segments);

    return errorReply(404, "not_found");
}

// Runs under the lock taken in answer() and must not lock again.
Reply FakeServiceModel::answerTakes(const RecordedRequest& request, const std::vector<std::string>& segments)
{
    const auto body = bodyObject(request);
    const auto& method = request.method;

    if (method == "POST" && is(segments, { "", "api", "content", "takes" }))
    {
        const auto takeId = textMember(body, "take_id");
        if (takeId.empty())
            return errorReply(400, "take_id_required");
        // Creates the take or reuses an existing one. Repeating the request replaces the record
        // text but keeps uploaded files, commits and the completed flag.
        auto& record = takes[takeId];
        record.takeId = takeId;
        record.record = request.body;
        return jsonReply(201, json { { "take_id", takeId } });
    }

    if (method == "PUT")
    {
        // In "/upload/take-1/mix" the take id is segment 2 and the role segment 3. Uploading the
        // same role again replaces its bytes.
        auto it = takes.find(segments[2]);
        if (it == takes.end())
            return errorReply(404, "unknown_take");
        it->second.files[segments[3]] = request.body;
        return Reply::empty(200);
    }

    // The size check protects the read of segments[4] below.
    if (segments.size() < 5 || method != "POST")
        return errorReply(404, "not_found");
    auto it = takes.find(segments[4]);
    if (it == takes.end())
        return errorReply(404, "unknown_take");
    auto& take = it->second;
    const auto role = textMember(body, "role");

    if (is(segments, { "", "api", "content", "takes", "*", "files", "upload-url" }))
    {
        if (role.empty() || textMember(body, "content_type").empty())
            return errorReply(400, "role_and_content_type_required");
        // Only builds the address; nothing is stored until the PUT arrives.
        return jsonReply(200, json { { "upload_url", base + "/upload/" + take.takeId + "/" + role } });
    }

    if (is(segments, { "", "api", "content", "takes", "*", "files", "commit" }))
    {
        // A commit counts only after the bytes for that role have arrived.
        if (take.files.count(role) == 0)
            return errorReply(400, "file_not_uploaded");
        take.commits[role] = request.body;
        return jsonReply(200, json { { "ok", true } });
    }

    if (is(segments, { "", "api", "content", "takes", "*", "complete" }))
    {
        auto missing = json::array();
        // Committed roles count, not merely uploaded ones. With "a" and "b" required and only "a"
        // committed, the reply is 409 with missing_roles ["b"], and the client can commit "b" and
        // try again. With no required roles the take completes at once.
        for (const auto& r : requiredRoles)
            if (take.commits.count(r) == 0)
                missing.push_back(r);
        if (! missing.empty())
            return jsonReply(409, json { { "error", "missing_files" }, { "missing_roles", missing } });
        take.completed = true;
        return jsonReply(200, json { { "ok", true } });
    }

    return errorReply(404, "not_found");
}
} // namespace veltrane::testing
