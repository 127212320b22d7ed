// A file written beside its target under a temporary name and moved over the
// target only once complete, so a failed write leaves an existing file as it was.
#pragma once

#include <memory>
#include <string>

namespace dicomio3 {

class ReplacementFile {
public:
    // Creates the empty temporary file in the target's folder; null on failure.
    static std::unique_ptr<ReplacementFile> Create(const std::string& target);
    ~ReplacementFile();  // removes the temporary file unless committed
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Where the content is to be written (by name).
    const std::string& temporaryPath() const { return temporary_; }
    // Flushes the written content to disk and renames it over the target.
    bool Commit();

private:
    ReplacementFile(std::string target, std::string temporary, int descriptor)
        : target_(std::move(target)), temporary_(std::move(temporary)), descriptor_(descriptor) {}

    std::string target_;
    std::string temporary_;
    int descriptor_;
    bool committed_ = false;
};

}  // namespace dicomio3
