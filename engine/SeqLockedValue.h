#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace veltrane
{
// A small plain record that one writer thread publishes and the audio thread reads whole: never a mix of two
// publications, never a lock or a wait. The record travels as atomic words behind a sequence counter; a read that
// overlaps a write fails and the reader keeps what it had.
template <typename Record>
class SeqLockedValue
{
    static_assert(std::is_trivially_copyable_v<Record>);
    static constexpr std::size_t wordCount = (sizeof(Record) + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t);

public:
    explicit SeqLockedValue(const Record& initial = {}) noexcept { store(initial); }

    // One writer at a time (the message thread).
    void store(const Record& value) noexcept
    {
        std::array<std::uint64_t, wordCount> plain {};
        std::memcpy(plain.data(), &value, sizeof(Record));
        sequence.fetch_add(1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        for (std::size_t i = 0; i < wordCount; ++i)
            words[i].store(plain[i], std::memory_order_relaxed);
        sequence.fetch_add(1, std::memory_order_release);
    }

    // Any thread. False, leaving `out` alone, when every attempt overlapped a write.
    bool tryLoad(Record& out, int attempts = 4) const noexcept
    {
        for (int attempt = 0; attempt < attempts; ++attempt)
        {
            const auto before = sequence.load(std::memory_order_acquire);
            if ((before & 1u) != 0)
                continue;
            std::array<std::uint64_t, wordCount> plain {};
            for (std::size_t i = 0; i < wordCount; ++i)
                plain[i] = words[i].load(std::memory_order_relaxed);
            std::atomic_thread_fence(std::memory_order_acquire);
            if (sequence.load(std::memory_order_relaxed) == before)
            {
                std::memcpy(static_cast<void*>(&out), plain.data(), sizeof(Record));
                return true;
            }
        }
        return false;
    }

    // Message thread (the only writer): never races a store, so it always succeeds.
    Record load() const noexcept
    {
        Record value {};
        tryLoad(value, 1 << 20);
        return value;
    }

private:
    std::atomic<std::uint32_t> sequence { 0 };
    std::array<std::atomic<std::uint64_t>, wordCount> words {};
};
} // namespace veltrane
