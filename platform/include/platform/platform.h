// The platform layer, the lowest above the contract: the only code that calls the
// operating system, and it uses nothing but the OS and the contract
// (imageio3/*.h). Every layer above and every sibling reaches modules, page
// memory, DIB blocks, files and messages through here, or through the stateless
// calls beside it (mapped_file.h, pending_file.h, huge_pages.h, stay_loaded.h,
// metafile_player.h) that the codec and the siblings link on their own. Nothing
// here names an OS type, so each system has its own implementation under one
// interface: posix/ for Linux, win32/ for Windows, beside the rules and code all of
// them share in common/.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "imageio3/component_abi.h"
#include "imageio3/imageio3.h"

namespace platform {

using imageio3::ModuleHandle;

// ---- modules ------------------------------------------------------------------
// Loads a module by its family file name ("resample3.dll"), mapped to the
// platform's name ("resample3.so" on POSIX). Names holding a folder separator are
// refused. Search order on POSIX: the absolute entries of LD_LIBRARY_PATH, then the
// folder of the module holding this code, then the system library folders. On
// Windows: the application's folder, the folders the process added to the DLL
// search (AddDllDirectory) and the folder of the module holding this code, then
// the system folder. Never the working directory.
ModuleHandle LoadModule(const char* familyName);
void* FindExport(ModuleHandle module, const char* name);
void UnloadModule(ModuleHandle module);
// Lets the component runtime unload the libraries nobody uses (Windows); nothing
// to do on POSIX, kept at its call sites.
void FreeUnusedLibraries();

// ---- page memory --------------------------------------------------------------
// Owns one block of zero-filled memory for a raster or a temporary pixel buffer:
// calloc on POSIX, committed pages (VirtualAlloc) on Windows.
class PageBuffer {
public:
    PageBuffer() = default;
    static PageBuffer Allocate(size_t size);  // empty on failure or size 0
    PageBuffer(PageBuffer&& other) noexcept : data_(other.data_), size_(other.size_) {
        other.data_ = nullptr;
        other.size_ = 0;
    }
    PageBuffer& operator=(PageBuffer&& other) noexcept;
    PageBuffer(const PageBuffer&) = delete;
    PageBuffer& operator=(const PageBuffer&) = delete;
    ~PageBuffer() { Reset(); }

    uint8_t* data() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }
    void Reset();

private:
    uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// ---- DIB memory blocks --------------------------------------------------------
// Locking yields the block's bytes and size; the lock is released with the object.
class DibLock {
public:
    explicit DibLock(imageio3::DibHandle handle);
    ~DibLock();
    DibLock(const DibLock&) = delete;
    DibLock& operator=(const DibLock&) = delete;
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    explicit operator bool() const { return data_ != nullptr; }

private:
    [[maybe_unused]] imageio3::DibHandle locked_ = nullptr;  // a handle to unlock, where locking holds one
    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
};

// ---- files --------------------------------------------------------------------
// POSIX takes advisory locks; Windows opens with the share mode.
enum class Share {
    Read,       // others may read, nobody may write (shared lock; FILE_SHARE_READ)
    Exclusive,  // nobody else may hold the file (exclusive lock; no sharing)
};

// A regular file opened for reading; folders and locked files fail to open.
class File {
public:
    static std::unique_ptr<File> OpenRead(const char* path, Share share);
    virtual ~File() = default;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    virtual size_t Read(void* buffer, size_t count) = 0;  // bytes read; short at the end of the file
    virtual bool Seek(uint64_t offsetFromStart) = 0;

protected:
    File() = default;
};

bool IsDirectoryOnDisk(const char* path);

// ---- messages -----------------------------------------------------------------
// User-visible error texts. The default sink writes "Error: <text>" on stderr on
// POSIX and shows a message box titled "Error" with no owner on Windows.
using MessageSink = std::function<void(const char* text)>;
void ShowMessage(const char* text);
MessageSink SetMessageSink(MessageSink sink);  // returns the previous sink; empty restores the default

// ---- test seams ---------------------------------------------------------------
// A file held open for writing with an exclusive lock (on Windows, sharing reads
// only), as another program's writer holds it; File sees it as held open for writing.
class WriteLock {
public:
    static std::unique_ptr<WriteLock> Open(const char* path);
    virtual ~WriteLock() = default;
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

protected:
    WriteLock() = default;
};

struct Counters {
    uint64_t pageAllocs;
    uint64_t pageFrees;
    uint64_t moduleLoads;
    uint64_t moduleUnloads;
    uint64_t pageBytesHeld;
    uint64_t pageBytesPeak;  // the most page memory held at once since RestartPagePeak
};
Counters ReadCounters();
void RestartPagePeak();
// The page allocation `skip` allocations from now fails, once.
void FailPageAllocation(uint64_t skip);

}  // namespace platform
