/*
 * Picks the next number in a folder and publishes the bytes under it. StoreNumbered scans the
 * folder once, writes the content once to a pending file, then only tries names, counting up until
 * one is accepted.
 */
#include "relay_folder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/pending_file.h"

namespace relay3 {
namespace {

constexpr char kPrefix[] = "relay-";
constexpr char kSuffix[] = ".bmp";
constexpr int kAttempts = 1000;
// Fifteen digits stay below 10^15, so neither the parsing nor the later counting can overflow 64
// bits.
constexpr size_t kMaxDigits = 15;

// The n of "relay-<n>.bmp", or 0 for any other name.
uint64_t NumberOf(const char* name) {
    const size_t prefix = sizeof kPrefix - 1, suffix = sizeof kSuffix - 1;
    const size_t length = std::strlen(name);
    // Tested first, so the suffix pointer cannot fall before the name's start. "relay-7.bmp" is 11
    // long: 6 and 4 leave one digit.
    if (length <= prefix + suffix || length - prefix - suffix > kMaxDigits) return 0;
    if (std::strncmp(name, kPrefix, prefix) != 0 || std::strcmp(name + length - suffix, kSuffix) != 0) return 0;
    uint64_t n = 0;
    for (size_t i = prefix; i < length - suffix; ++i) {
        if (name[i] < '0' || name[i] > '9') return 0;
        n = n * 10 + static_cast<uint64_t>(name[i] - '0');
    }
    return n;
}

uint64_t HighestNumber(const std::string& folder) {
    uint64_t highest = 0;
    std::error_code error;
    // An error ends the scan quietly; the highest number so far, perhaps 0, is only a starting
    // point for StoreNumbered.
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        // On Windows a name that has no narrow form throws; it is none of ours.
        try {
            highest = std::max(highest, NumberOf(entry->path().filename().string().c_str()));
        } catch (const std::exception&) {
        }
    }
    return highest;
}

std::string NameFor(uint64_t n) { return kPrefix + std::to_string(n) + kSuffix; }

}  // namespace

bool StoreNumbered(const std::string& folder, const std::vector<uint8_t>& bytes, std::string& name) {
    if (folder.empty()) return false;
    uint64_t n = HighestNumber(folder) + 1;
    const auto file = platform::PendingFile::Beside((folder + "/" + NameFor(n)).c_str());
    if (!file || !file->Write(bytes)) return false;
    // Another writer may take number n after the scan, so the next one is tried; a Failed result
    // ends the search at once.
    for (int attempt = 0; attempt < kAttempts; ++attempt, ++n) {
        const std::string candidate = NameFor(n);
        const auto published = file->PublishAs(candidate);
        if (published == platform::PendingFile::Published::Failed) return false;
        if (published == platform::PendingFile::Published::Done) {
            name = candidate;
            return true;
        }
    }
    return false;
}

}  // namespace relay3
