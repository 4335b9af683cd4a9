#pragma once

// What the fake service answers when a request is not scripted: a small, consistent model of the web service.
//   POST /api/device/register, /api/device/token, /api/device/refresh (no Authorization allowed)
//   GET  /api/device/poll?device_id=          (bearer)  {"status":"none"} or a queued preset, delivered once
//   GET  /api/release/latest?platform=&current= (no Authorization)
//   GET  /                                     the bare-base ping
//   GET  /link?code=                           what the user's browser opens: approves the pending link
//   POST /api/presets/custom                   (bearer)  201, or 409 for a title already saved
//   GET  /api/content/tracks                   (bearer)  {"tracks":[...]}
//   GET  /api/content/tracks/<id>/download     (bearer)  the track's bytes
//   POST /api/content/takes                    (bearer)  the take record
//   POST /api/content/takes/<id>/files/upload-url, .../files/commit, .../complete (bearer)
//   PUT  /upload/<take id>/<role>              the upload target (no Authorization allowed)

#include "support/FakeService.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace veltrane::testing
{
class FakeServiceModel
{
public:
    struct Account
    {
        std::string accessToken = "access-1";
        std::string refreshToken = "refresh-1";
        std::string email = "player@example.test";
        std::string deviceId = "device-1";
        std::string betaStatus = "tester";
        bool artistSeat = true;
        int expiresInSeconds = 3600;
    };

    struct Track
    {
        std::string id;
        std::string title;
        std::string artistName;
        std::string contentType = "audio/wav";
        int bpm = 0;
        bool assigned = false;
        std::string bytes;
    };

    struct Take
    {
        std::string takeId;
        std::string record;                       // the create request's body
        std::map<std::string, std::string> files; // role -> uploaded bytes
        std::map<std::string, std::string> commits; // role -> commit request body
        bool completed = false;
    };

    explicit FakeServiceModel(std::string baseUrl);

    // The link: register hands out these codes; the token poll answers 202 until the link is approved.
    std::string deviceCode = "device-code-1";
    std::string userCode = "WXYZ-2345";
    int pollIntervalMs = 2000;
    void approveLink();
    bool linkApproved() const;

    void setAccount(const Account& account);
    Account account() const;

    void setLatestRelease(const std::string& version, const std::string& pageUrl, const std::string& minSupported);
    // The "preset" object (JSON text) handed out by the next poll, once.
    void queuePreset(const std::string& presetJson);
    void addTrack(const Track& track);
    std::vector<std::string> savedTones() const; // save-tone request bodies, in order
    std::optional<Take> take(const std::string& takeId) const;
    // Roles that "complete" reports as missing until they are committed (none by default).
    void requireRoles(const std::vector<std::string>& roles);

    // Answers a request of the table above; 404 {"error":"not_found"} for anything else.
    Reply answer(const RecordedRequest& request);

    // Whether a method and path must carry no Authorization header, or must carry the bearer token.
    static bool forbidsAuthorization(const std::string& method, const std::string& path);
    static bool needsBearer(const std::string& method, const std::string& path);

private:
    Reply tokenReply(bool includeBeta);
    bool bearerMatches(const RecordedRequest& request) const;
    Reply answerTakes(const RecordedRequest& request, const std::vector<std::string>& segments);

    const std::string base;
    mutable std::mutex mutex;
    bool approved = false;
    int tokenGeneration = 1;
    Account current;
    std::string releaseVersion = "1.5.3";
    std::string releasePage = "https://veltrane.invalid/releases/1.5.3";
    std::string releaseMinSupported = "1.0.0";
    std::vector<std::string> presets;
    std::vector<Track> tracks;
    std::vector<std::string> tones;
    std::map<std::string, Take> takes;
    std::vector<std::string> requiredRoles;
};
} // namespace veltrane::testing
