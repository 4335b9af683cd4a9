#pragma once

// The eight channels of the hall reverb's feedback delay network and the room their delay lines take in the
// module's inline memory.

#include <cstdint>

namespace veltrane::fx
{
struct ZitaRev1ChannelSpec
{
    double totalSeconds;   // whole loop of the channel
    double allpassSeconds; // the diffuser's share of it
    std::uint32_t feedbackLimit;
    std::uint32_t allpassLimit;
    int inputSide;     // 0 left, 1 right
    double inputSign;  // +1 or -1
    bool allpassPlus;  // sign convention of the diffuser
    int fedBy;         // matrix output (0-based) that enters this channel one sample later
};

inline constexpr ZitaRev1ChannelSpec kZitaRev1Channels[8] = {
    {0.174713, 0.022904, 8192, 2048, 0, +1.0, false, 4},
    {0.153129, 0.020346, 8192, 1024, 0, +1.0, false, 0},
    {0.127837, 0.031604, 8192, 2048, 0, -1.0, false, 2},
    {0.125000, 0.013458, 8192, 1024, 0, -1.0, false, 6},
    {0.210389, 0.024421, 16384, 2048, 1, +1.0, true, 1},
    {0.192303, 0.029291, 8192, 2048, 1, +1.0, true, 5},
    {0.256891, 0.027333, 16384, 2048, 1, -1.0, true, 3},
    {0.219991, 0.019123, 16384, 1024, 1, -1.0, true, 7},
};

constexpr std::uint32_t kZitaRev1PreDelayLimit = 8192;

// The pre-delay, whose delay a control moves, is a power of two longer than its longest delay (a delay equal to the
// length would read the slot just written). Every limit is a power of two, so this is twice the limit.
constexpr std::uint32_t zitaRev1LineLength(std::uint32_t limit)
{
    std::uint32_t length = 1;
    while (length <= limit)
        length <<= 1;
    return length;
}

constexpr std::uint32_t kZitaRev1PreDelayLength = zitaRev1LineLength(kZitaRev1PreDelayLimit);

// Each line is exactly one longer than its delay, so the slot read is the one written next: the write cursor finds
// the cache line the read cursor has just brought in, and the lines together take no more memory than the sound
// they hold. This is room for every line at its limit.
constexpr std::uint32_t zitaRev1LineStorage()
{
    std::uint32_t total = 0;
    for (const auto& line : kZitaRev1Channels)
        total += line.feedbackLimit + 1 + line.allpassLimit + 1;
    return total;
}

inline constexpr std::uint32_t kZitaRev1LineStorage = zitaRev1LineStorage();
} // namespace veltrane::fx
