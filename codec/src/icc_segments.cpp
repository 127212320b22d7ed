/*
 * Files each ICC segment in a table under its sequence byte, then looks for gaps while adding up
 * the sizes, and copies the bytes last, so a broken set is refused before the profile is
 * allocated.
 */
#include "icc_segments.h"

#include <array>
#include <cstring>

namespace imgcodec {
namespace {

constexpr uint8_t kIccTag[12] = {'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0};
constexpr size_t kPrefixSize = sizeof(kIccTag) + 2;  // the tag, the number, the count

bool IsIccSegment(Input payload) {
    return payload.data && payload.size >= kPrefixSize && std::memcmp(payload.data, kIccTag, sizeof(kIccTag)) == 0;
}

}  // namespace

std::vector<uint8_t> AssembleIccProfile(std::span<const Input> app2Payloads) {
    // One slot for each value a byte can take, so the sequence number needs no check before it is
    // compared with the count. The pointers refer to the caller's payloads. Without an ICC segment
    // the count stays 0, both loops below are skipped and the result is empty.
    std::array<const Input*, 256> bySequence{};
    unsigned count = 0;
    for (const Input& payload : app2Payloads) {
        if (!IsIccSegment(payload)) continue;
        const unsigned sequence = payload.data[sizeof(kIccTag)];
        const unsigned declared = payload.data[sizeof(kIccTag) + 1];
        if (declared == 0 || (count != 0 && declared != count)) return {};
        count = declared;
        if (sequence == 0 || sequence > count || bySequence[sequence]) return {};
        bySequence[sequence] = &payload;
    }
    size_t size = 0;
    for (unsigned sequence = 1; sequence <= count; ++sequence) {
        if (!bySequence[sequence]) return {};
        // Cannot wrap below zero, as IsIccSegment admits only payloads of 14 bytes or more.
        size += bySequence[sequence]->size - kPrefixSize;
    }
    std::vector<uint8_t> profile;
    profile.reserve(size);
    for (unsigned sequence = 1; sequence <= count; ++sequence) {
        const Input& part = *bySequence[sequence];
        profile.insert(profile.end(), part.data + kPrefixSize, part.data + part.size);
    }
    return profile;
}

}  // namespace imgcodec
