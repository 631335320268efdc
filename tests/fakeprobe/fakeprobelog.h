#pragma once

// The record of the fake probe tool's runs: a System V shared-memory segment that the test creates
// and each run appends to. The tool runs confined, and may neither write a file nor open a socket;
// the confinement does not reach memory that it attaches.
//
// The segment starts with the number of bytes used; records follow, each with a header and its
// payload, padded to 8 bytes. A run reserves room by adding to the count, writes its payload and
// then its kind, which marks the record as complete.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace FakeProbeLog {

// The environment variable that holds the segment's id.
constexpr const char *Variable = "FAKEPROBE_LOG";

enum class Kind : std::uint32_t {
    Incomplete = 0,
    Pid = 1, // a process id in decimal
    Arguments = 2, // each argument followed by a NUL byte
};

constexpr std::size_t Capacity = std::size_t(4) * 1024 * 1024;

struct Segment
{
    std::uint64_t used;
    alignas(8) std::array<char, Capacity> records;
};

struct RecordHeader
{
    std::uint32_t kind;
    std::uint32_t size;
};

constexpr std::size_t recordBytes(std::size_t payload)
{
    return (sizeof(RecordHeader) + payload + 7) / 8 * 8;
}

inline void append(Segment &segment, Kind kind, const char *payload, std::size_t size)
{
    const std::size_t bytes = recordBytes(size);
    const std::uint64_t at = std::atomic_ref(segment.used).fetch_add(bytes);
    if (at + bytes > Capacity)
        return;
    auto *header = reinterpret_cast<RecordHeader *>(segment.records.data() + at);
    header->size = std::uint32_t(size);
    std::memcpy(segment.records.data() + at + sizeof(RecordHeader), payload, size);
    std::atomic_ref(header->kind).store(std::uint32_t(kind), std::memory_order_release);
}

// Calls visit(kind, payload, size) for each complete record, in order, up to the first one still
// being written.
template <typename Visit> void forEach(Segment &segment, Visit visit)
{
    const std::uint64_t used = std::atomic_ref(segment.used).load();
    for (std::uint64_t at = 0; at + sizeof(RecordHeader) <= used && at + sizeof(RecordHeader) <= Capacity;) {
        auto *header = reinterpret_cast<RecordHeader *>(segment.records.data() + at);
        const auto kind = Kind(std::atomic_ref(header->kind).load(std::memory_order_acquire));
        if (kind == Kind::Incomplete)
            return;
        visit(kind, segment.records.data() + at + sizeof(RecordHeader), std::size_t(header->size));
        at += recordBytes(header->size);
    }
}

} // namespace FakeProbeLog
