#include "platform/mapped_file.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "windows_api.h"

namespace platform {
namespace {

uint64_t Joined(DWORD high, DWORD low) { return (uint64_t{high} << 32) | low; }

std::array<uint64_t, 5> StampOf(const BY_HANDLE_FILE_INFORMATION& info) {
    return {info.dwVolumeSerialNumber, Joined(info.nFileIndexHigh, info.nFileIndexLow),
            Joined(info.nFileSizeHigh, info.nFileSizeLow),
            Joined(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime),
            Joined(info.ftCreationTime.dwHighDateTime, info.ftCreationTime.dwLowDateTime)};
}

}  // namespace

// Readers may share the file, a writer may not: a picture is not mapped while
// somebody changes it. The view keeps the mapping once both handles are closed.
MappedFile::MappedFile(const char* path) {
    if (!path) return;
    const detail::Handle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    BY_HANDLE_FILE_INFORMATION info{};
    // A 32-bit process cannot map a file beyond its address space.
    if (!file || GetFileType(file.get()) != FILE_TYPE_DISK || !GetFileSizeEx(file.get(), &size) ||
        size.QuadPart <= 0 || static_cast<uint64_t>(size.QuadPart) > std::numeric_limits<size_t>::max() ||
        !GetFileInformationByHandle(file.get(), &info))
        return;
    const detail::Handle mapping(CreateFileMappingA(file.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
    if (!mapping) return;
    if (void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0)) {
        data_ = static_cast<const uint8_t*>(view);
        size_ = static_cast<size_t>(size.QuadPart);
        stamp_ = StampOf(info);
    }
}

MappedFile::~MappedFile() {
    if (data_) UnmapViewOfFile(data_);
}

// Asking for no access opens past any sharing a writer chose.
bool MappedFile::Unchanged(const char* path) const {
    if (!data_ || !path) return false;
    const detail::Handle file(CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    return file && GetFileInformationByHandle(file.get(), &info) && StampOf(info) == stamp_;
}

// Unlocking pages that were never locked takes them out of the working set, which
// is what is wanted here; the call reports ERROR_NOT_LOCKED for it.
void MappedFile::ReleaseBefore(size_t offset) const {
    SYSTEM_INFO system{};
    GetSystemInfo(&system);
    const size_t page = system.dwPageSize;
    const size_t end = std::min(offset, size_) / page * page;
    if (data_ && end > 0) VirtualUnlock(const_cast<uint8_t*>(data_), end);
}

}  // namespace platform
