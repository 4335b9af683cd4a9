// The take record that creates a take on the service: which keys are always there, which are null, which are left
// out, and how a staged trim moves the grid.
#include "recording/TakeRecordBody.h"

#include <gtest/gtest.h>

#include <functional>

namespace veltrane::testing
{
namespace
{
using recording::StagedTrim;
using recording::TakeManifest;

// Builds the smallest manifest the record tests need. A table row edits a fresh copy,
// takeRecordBody() combines it with the roles being sent and the staged trim, and one key of the
// result is compared as JSON text. A last test checks the order of the keys with both optional ids
// filled in.
TakeManifest bareTake()
{
    TakeManifest m;
    m.takeId = "0b0e6f7c-6c36-4d5e-9d57-0e0d7a3f1a2b";
    m.title = "Riff";
    m.sampleRate = 48000.0;
    m.files = { { "dry", "riff-take01-dry.wav", false } };
    return m;
}

// Prints on one line, so the expected strings depend on JUCE's spacing and on the order of nested
// keys. Text also tells number types apart: a double prints as 100.0, an int as 3.
std::string text(const juce::var& v)
{
    return juce::JSON::toString(v, true).toStdString();
}

struct RecordCase
{
    const char* name;
    std::function<void(TakeManifest&)> edit;
    juce::StringArray roles;
    // Holds whether the trim was applied, then the start and end in seconds. An empty one means no
    // trimmed copies were made.
    StagedTrim staged;
    const char* key;
    // A nullptr and the text "null" are different claims: the first wants no key at all, the
    // second a key holding null.
    const char* expected; // JSON text of the key's value, or nullptr when the key must be absent
};

TEST(TakeRecordBody, KeysNullsAndOmissions)
{
    const RecordCase cases[] = {
        { "empty title is null", [](auto& m) { m.title = ""; }, { "dry" }, {}, "title", "null" },
        { "title kept", [](auto&) {}, { "dry" }, {}, "title", "\"Riff\"" },
        { "source", [](auto&) {}, { "dry" }, {}, "source", "\"app\"" },
        { "fraction of the rate dropped", [](auto& m) { m.sampleRate = 48000.7; }, { "dry" }, {}, "sample_rate",
          "48000" },
        { "no rate, no key", [](auto& m) { m.sampleRate = 0.0; }, { "dry" }, {}, "sample_rate", nullptr },
        { "no backing track, no key", [](auto&) {}, { "dry" }, {}, "backing_track_id", nullptr },
        { "no preset, no key", [](auto&) {}, { "dry" }, {}, "preset_id", nullptr },
        { "empty notes are null", [](auto&) {}, { "dry" }, {}, "notes", "null" },
        { "no grid", [](auto&) {}, { "dry" }, {}, "grid", "null" },
        { "no trim", [](auto&) {}, { "dry" }, {}, "trim", "null" },
        { "a trim of zeros is none", [](auto& m) { m.trim = TakeManifest::Trim { 0.0, 0.0 }; }, { "dry" }, {},
          "trim", "null" },
        { "no mix", [](auto&) {}, { "dry" }, {}, "mix", "null" },
        { "no video format", [](auto&) {}, { "dry" }, {}, "video_format", "null" },
        { "no crop", [](auto&) {}, { "dry" }, {}, "crop", "null" },
        { "staged trim applied and grid lowered",
          [](auto& m) {
              // The manifest leaves the end open with 0.0, yet the record must say 9.25: the
              // staged range wins over the manifest's.
              m.trim = TakeManifest::Trim { 1.5, 0.0 };
              // The staged start moves this grid from 4.0 to 4.0 - 1.5 = 2.5, which the next row
              // reads. With a grid start of 1.0 the result would be -0.5, so the row after that
              // expects 0.0.
              m.grid = TakeManifest::Grid { 100.0, 3, 2, 4.0, true };
          },
          { "dry" }, { true, 1.5, 9.25 }, "trim", "{\"start_seconds\": 1.5, \"end_seconds\": 9.25, \"applied\": true}" },
        { "grid start minus the staged start, click flag not sent",
          [](auto& m) { m.grid = TakeManifest::Grid { 100.0, 3, 2, 4.0, true }; }, { "dry" }, { true, 1.5, 9.25 },
          "grid", "{\"bpm\": 100.0, \"beats_per_bar\": 3, \"count_in_bars\": 2, \"grid_start_seconds\": 2.5}" },
        { "grid start never below 0", [](auto& m) { m.grid = TakeManifest::Grid { 90.0, 4, 0, 1.0, false }; },
          { "dry" }, { true, 1.5, 9.0 }, "grid",
          "{\"bpm\": 90.0, \"beats_per_bar\": 4, \"count_in_bars\": 0, \"grid_start_seconds\": 0.0}" },
        { "staging fell back: the manifest's trim, not applied", [](auto& m) { m.trim = TakeManifest::Trim { 1.5, 8.0 }; },
          { "dry" }, {}, "trim", "{\"start_seconds\": 1.5, \"end_seconds\": 8.0, \"applied\": false}" },
        { "whole-frame crop is null",
          [](auto& m) { m.video = TakeManifest::VideoMeta {}; }, { "dry", "video" }, {}, "crop", "null" },
        { "a real crop is sent",
          [](auto& m) {
              // The untouched fields keep their defaults, y 0.0 and h 1.0. A crop equal to the
              // whole frame is sent as null, as the row above shows, so x and w are changed here.
              m.video = TakeManifest::VideoMeta {};
              m.video->cropX = 0.1;
              m.video->cropW = 0.8;
          },
          { "dry", "video" }, {}, "crop", "{\"x\": 0.1, \"y\": 0.0, \"w\": 0.8, \"h\": 1.0}" },
        { "a baked-in crop is never sent",
          [](auto& m) {
              m.video = TakeManifest::VideoMeta {};
              m.video->cropX = 0.1;
              // The x of 0.1 would make this a real crop, so it is the flag that turns it into
              // null.
              m.video->cropBakedIn = true;
          },
          { "dry", "video" }, {}, "crop", "null" },
        { "no crop when the video is not sent",
          [](auto& m) {
              m.video = TakeManifest::VideoMeta {};
              // The same x again, but the roles hold only "dry": the crop depends on what is being
              // sent, not just on what the manifest says.
              m.video->cropX = 0.1;
          },
          { "dry" }, {}, "crop", "null" },
        { "video format", [](auto& m) { m.video = TakeManifest::VideoMeta {}; m.video->format = "mov"; }, { "dry" }, {},
          "video_format", "\"mov\"" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new manifest per row keeps one row's edit out of the next.
        auto m = bareTake();
        c.edit(m);
        const auto record = recording::takeRecordBody(m, c.roles, c.staged);
        if (c.expected == nullptr)
            EXPECT_FALSE(record.hasProperty(c.key));
        else
        {
            // This check must come before the value is read: a missing key reads as a void var,
            // which also prints as null and would pass the "null" rows. A failure here ends the
            // whole table, not just the row.
            ASSERT_TRUE(record.hasProperty(c.key));
            EXPECT_EQ(text(record[c.key]), c.expected);
        }
    }
}

TEST(TakeRecordBody, KeysComeInTheServicesOrder)
{
    auto m = bareTake();
    // Both ids are left out of the record when empty, so they are filled in to give them a place
    // in the order.
    m.backingTrackId = "t";
    m.presetId = "p";
    const auto record = recording::takeRecordBody(m, { "dry" }, {});
    juce::StringArray keys;
    // The object keeps its properties in the order they were added, so the joined names show the
    // order in which the record was built.
    for (const auto& property : record.getDynamicObject()->getProperties())
        keys.add(property.name.toString());
    EXPECT_EQ(keys.joinIntoString(","),
              "take_id,title,source,backing_track_id,preset_id,sample_rate,notes,grid,trim,mix,video_format,crop");
}
} // namespace
} // namespace veltrane::testing
