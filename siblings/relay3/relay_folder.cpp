#include "relay_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <memory>
#include <utility>

namespace relay3 {
namespace {

constexpr char kPrefix[] = "relay-";
constexpr char kSuffix[] = ".bmp";
constexpr int kAttempts = 1000;
constexpr size_t kMaxDigits = 15;

struct DirClose {
    void operator()(DIR* dir) const { closedir(dir); }
};

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool Close() { return close(std::exchange(fd_, -1)) == 0; }

private:
    int fd_;
};

// A temporary file that is removed again unless it was published.
class TempFile {
public:
    explicit TempFile(std::string path) : path_(std::move(path)) {}
    ~TempFile() { unlink(path_.c_str()); }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// The n of "relay-<n>.bmp", or 0 for any other name.
uint64_t NumberOf(const char* name) {
    const size_t prefix = sizeof kPrefix - 1, suffix = sizeof kSuffix - 1;
    const size_t length = std::strlen(name);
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
    const std::unique_ptr<DIR, DirClose> dir(opendir(folder.c_str()));
    uint64_t highest = 0;
    if (!dir) return 0;
    while (const dirent* entry = readdir(dir.get())) highest = std::max(highest, NumberOf(entry->d_name));
    return highest;
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool StoreNumbered(const std::string& folder, const std::vector<uint8_t>& bytes, std::string& name) {
    struct stat info {};
    if (folder.empty() || stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    std::string pattern = folder + "/.relay-XXXXXX";
    Fd fd(mkostemp(pattern.data(), O_CLOEXEC));
    if (fd.get() < 0) return false;
    const TempFile temp(pattern);
    if (fchmod(fd.get(), 0644) != 0 || !WriteAll(fd.get(), bytes) || fsync(fd.get()) != 0 || !fd.Close())
        return false;
    uint64_t n = HighestNumber(folder);
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string candidate = kPrefix + std::to_string(++n) + kSuffix;
        if (link(temp.path().c_str(), (folder + "/" + candidate).c_str()) == 0) {
            name = candidate;
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

}  // namespace relay3
