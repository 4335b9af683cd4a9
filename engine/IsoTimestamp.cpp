#include "engine/IsoTimestamp.h"

#include <cstdlib>

namespace veltrane
{
namespace
{
constexpr juce::int64 millisPerDay = 86400000;

juce::int64 floorDiv(juce::int64 a, juce::int64 b) { return a / b - ((a % b != 0 && (a < 0) != (b < 0)) ? 1 : 0); }

struct CivilDate
{
    juce::int64 year;
    int month; // 1 to 12
    int day;   // 1 to 31
};

// Days since 1970-01-01 to the proleptic Gregorian date (the well-known era-based conversion).
CivilDate civilFromDays(juce::int64 days)
{
    days += 719468;
    const juce::int64 era = floorDiv(days, 146097);
    const juce::int64 dayOfEra = days - era * 146097;
    const juce::int64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const juce::int64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const juce::int64 shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = int(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return { yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day };
}
} // namespace

juce::String formatTimestamp(juce::int64 millisSinceEpoch, int utcOffsetSeconds)
{
    const juce::int64 local = millisSinceEpoch + juce::int64(utcOffsetSeconds) * 1000;
    const juce::int64 days = floorDiv(local, millisPerDay);
    const juce::int64 ofDay = local - days * millisPerDay;
    const auto date = civilFromDays(days);

    auto text = juce::String::formatted("%04d-%02d-%02dT%02d:%02d:%02d.%03d", int(date.year), date.month, date.day,
                                        int(ofDay / 3600000), int(ofDay / 60000 % 60), int(ofDay / 1000 % 60),
                                        int(ofDay % 1000));
    // Whole minutes only: the sign is taken from the full offset, so -00:30 keeps its minus.
    const int offsetMinutes = std::abs(utcOffsetSeconds) / 60;
    if (offsetMinutes == 0)
        return text + "Z";
    return text + juce::String::formatted("%c%02d:%02d", utcOffsetSeconds < 0 ? '-' : '+', offsetMinutes / 60,
                                          offsetMinutes % 60);
}

juce::String formatLocalTimestamp(juce::int64 millisSinceEpoch)
{
    return formatTimestamp(millisSinceEpoch, juce::Time(millisSinceEpoch).getUTCOffsetSeconds());
}
} // namespace veltrane
