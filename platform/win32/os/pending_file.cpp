#include "platform/pending_file.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <utility>

#include "save_target.h"
#include "windows_api.h"

namespace platform {
namespace {

// A temporary name unique in the process, and across processes by their ids;
// CREATE_NEW refuses a name somebody else holds, and the next one is tried.
std::string TemporaryName(const char* suffix) {
    static std::atomic<unsigned> next{0};
    char name[32];
    std::snprintf(name, sizeof name, ".%lx-%x%s", static_cast<unsigned long>(GetCurrentProcessId()), next++, suffix);
    return name;
}

bool WriteAll(HANDLE file, std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = bytes.size() > (DWORD{1} << 30) ? DWORD{1} << 30 : static_cast<DWORD>(bytes.size());
        DWORD written = 0;
        if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
        bytes = bytes.subspan(written);
    }
    return true;
}

// The file that has the target's name, if anything has it. Windows keeps no owner
// a replacement could lose: ReplaceFileW carries the old file's security over.
std::optional<detail::ExistingTarget> Examine(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
    detail::ExistingTarget target;
    target.regular = !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_REPARSE_POINT));
    target.writable = target.regular && !(attributes & FILE_ATTRIBUTE_READONLY);
    target.ownerKept = target.writable;
    return target;
}

class Win32PendingFile final : public detail::RefusingPendingFile {
public:
    // `target.folder` is empty or ends in a separator. A writer that writes by
    // name opens the temporary file while this object holds it.
    explicit Win32PendingFile(detail::TargetPath target)
        : folder_(std::move(target.folder)), target_(folder_ + target.name) {
        for (int attempt = 0; attempt < 100 && !file_; ++attempt) {
            path_ = folder_ + TemporaryName(".tmp");
            detail::Handle file(CreateFileA(path_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
            if (!file && GetLastError() != ERROR_FILE_EXISTS) break;
            file_ = std::move(file);
        }
        named_ = static_cast<bool>(file_);
    }
    ~Win32PendingFile() override {
        file_.Reset();
        if (named_) DeleteFileA(path_.c_str());
    }

    SaveRefusal Open(const std::optional<detail::ExistingTarget>& existing) const {
        if (!file_) return SaveRefusal::NoTemporaryFile;
        return existing ? detail::Judge(*existing) : SaveRefusal::None;
    }

    bool Write(std::span<const uint8_t> bytes) override {
        return Settle(file_ && WriteAll(file_.get(), bytes), SaveRefusal::WriteFailed);
    }
    const std::string& path() const override { return path_; }

    bool Replace() override {
        if (!Settle(Finish(), SaveRefusal::WriteFailed)) return false;
        const std::wstring target = detail::WidePath(target_);
        const std::wstring temporary = detail::WidePath(path_);
        const auto existing = target.empty() ? std::nullopt : Examine(target);
        const bool replaced =
            !target.empty() && !temporary.empty() && (!existing || existing->regular) &&
            (existing ? ReplaceExisting(target, temporary)
                      : MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH) != 0);
        if (!Settle(replaced, SaveRefusal::ReplaceFailed)) return false;
        named_ = false;
        return true;
    }

    Published PublishAs(std::string_view name) override {
        if (name.empty() || name.find_first_of("\\/:") != std::string_view::npos) return Fail(SaveRefusal::NoName);
        if (!Settle(Finish(), SaveRefusal::WriteFailed)) return Published::Failed;
        try {
            const std::wstring published = detail::WidePath(folder_ + std::string(name));
            const std::wstring temporary = detail::WidePath(path_);
            if (published.empty() || temporary.empty()) return Fail(SaveRefusal::ReplaceFailed);
            // A second name for the same content: it appears whole or not at all.
            if (!CreateHardLinkW(published.c_str(), temporary.c_str(), nullptr))
                return GetLastError() == ERROR_ALREADY_EXISTS ? Published::NameTaken : Fail(SaveRefusal::ReplaceFailed);
        } catch (const std::bad_alloc&) {
            return Fail(SaveRefusal::ReplaceFailed);
        }
        Settle(true, SaveRefusal::None);
        return Published::Done;
    }

private:
    // The old file steps aside under a backup name until the new one has its name,
    // so no failure leaves the target without one of them; a reader holding the
    // old file without allowing it to be renamed makes the replace fail with both
    // files as they were.
    bool ReplaceExisting(const std::wstring& target, const std::wstring& temporary) const {
        const std::wstring backup = detail::WidePath(folder_ + TemporaryName(".bak"));
        if (backup.empty()) return false;
        if (ReplaceFileW(target.c_str(), temporary.c_str(), backup.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                         nullptr, nullptr)) {
            DeleteFileW(backup.c_str());
            return true;
        }
        if (GetLastError() == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2)
            MoveFileExW(backup.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH);
        return false;
    }

    // The content on disk and the file closed, once; nothing is written after.
    bool Finish() {
        if (!file_) return finished_;
        const bool flushed = FlushFileBuffers(file_.get()) != 0;
        finished_ = file_.Reset() && flushed;
        return finished_;
    }

    std::string folder_;  // empty or ending in a separator
    std::string target_;
    std::string path_;
    detail::Handle file_;
    bool named_ = false;     // the temporary name exists
    bool finished_ = false;  // flushed and closed without error
};

// Where the last name of an ANSI path starts: after its last '\\' or '/', the
// second byte of a double-byte character never taken for one.
size_t NameStart(std::string_view ansi) {
    size_t start = 0;
    for (size_t i = 0; i < ansi.size(); ++i) {
        const char c = ansi[i];
        if (IsDBCSLeadByte(static_cast<BYTE>(c)) && i + 1 < ansi.size())
            ++i;
        else if (c == '\\' || c == '/')
            start = i + 1;
    }
    return start;
}

}  // namespace

std::unique_ptr<PendingFile> detail::OpenBeside(const char* target, SaveRefusal& refusal) {
    if (!target) {
        refusal = SaveRefusal::NoName;
        return nullptr;
    }
    refusal = CheckLength(target);
    if (refusal != SaveRefusal::None) return nullptr;
    try {
        const std::string path(target);
        const size_t nameStart = NameStart(path);
        if (nameStart == path.size()) {
            refusal = SaveRefusal::NoName;
            return nullptr;
        }
        const std::wstring wide = WidePath(path);
        if (wide.empty()) {
            refusal = SaveRefusal::NoName;
            return nullptr;
        }
        auto file = std::make_unique<Win32PendingFile>(TargetPath{path.substr(0, nameStart), path.substr(nameStart)});
        refusal = file->Open(Examine(wide));
        if (refusal != SaveRefusal::None) return nullptr;
        return file;
    } catch (const std::bad_alloc&) {
        refusal = SaveRefusal::NoTemporaryFile;
        return nullptr;
    }
}

}  // namespace platform
