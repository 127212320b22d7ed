// The few calls the test helpers make of the system they run on; one file per
// system (system_posix.cpp, system_win32.cpp).
#pragma once

#include <filesystem>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "imageio3/imageio3.h"

namespace testsupport::system {

// A fresh, empty folder under the temporary folder.
std::filesystem::path MakeTempDir();

// Puts `folders` first in the module search order, in order; the result undoes it.
std::function<void()> SearchFirst(const std::vector<std::filesystem::path>& folders);

// Sets the environment variable `name` to `value`, or removes it for null.
void SetVariable(const char* name, const char* value);

// Makes `folder` refuse new files, where the system can while the test runs (not
// as root, not on Windows); the result undoes it, and is empty when it could not.
std::function<void()> ForbidWriting(const std::filesystem::path& folder);

// A library loaded by its full path, for the tests' own look at a double.
void* OpenLibrary(const std::filesystem::path& path);
void* LibrarySymbol(void* library, const char* name);
void CloseLibrary(void* library);
// True while the library at `path` is loaded in this process.
bool IsResident(const std::filesystem::path& path);

// A DIB memory handle over a copy of `bytes` as a host makes one, or with `bytes`
// null one whose memory is gone; the result frees it.
std::function<void()> MakeDibHandle(const std::vector<uint8_t>* bytes, imageio3::DibHandle& handle);

// A pipe that opens as a file does (a FIFO in `folder`, a named pipe on Windows),
// whose path goes to `path`; the result removes it.
std::function<void()> MakePipe(const std::filesystem::path& folder, std::string& path);

// The most memory the process has held resident so far.
long PeakResidentKilobytes();

// Standard error sent into `file` until the result is called.
std::function<void()> RedirectStderr(std::FILE* file);

}  // namespace testsupport::system
