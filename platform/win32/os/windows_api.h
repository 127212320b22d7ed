// windows.h as the platform's sources take it: without its rarely used parts and
// its min and max macros, and without the macro that would rename
// platform::ReplaceFile. Paths arrive in the ANSI code page, as the host passes them.
#pragma once

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#undef ReplaceFile

#include <string>
#include <string_view>
#include <utility>

namespace platform::detail {

// An ANSI path as UTF-16 for the calls that take only wide names; empty when it
// does not convert.
std::wstring WidePath(std::string_view ansi);

// Closes a kernel handle with the object.
class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    ~Handle() { Reset(); }
    Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, INVALID_HANDLE_VALUE)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            Reset();
            handle_ = std::exchange(other.handle_, INVALID_HANDLE_VALUE);
        }
        return *this;
    }
    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    // Closes now; false when closing reported an error.
    bool Reset() {
        const bool closed = !*this || CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
        return closed;
    }

private:
    HANDLE handle_;
};

}  // namespace platform::detail
