// The file a codec object last read by path: mapped once, with the format its
// content shows and, once asked for, the picture's header. It is kept while the
// path names that file unchanged, so that one picture's header, thumbnail and
// pixels map the file and parse its header once, or until it is released.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "decoded_image.h"
#include "format_table.h"
#include "platform/mapped_file.h"

namespace imgcodec {

inline Input InputOf(const platform::MappedFile& file) { return {file.bytes().data(), file.bytes().size(), &file}; }

class KeptFile {
public:
    // The format of a file's content, its path a hint; null when none recognises it.
    using Recognition = const FormatEntry* (*)(Input in, const char* path);

    // Makes the file `path` names the kept one: the one kept already while it is
    // unchanged, else the file mapped afresh. False, keeping nothing, when the path
    // names no file that can be mapped.
    bool Keep(const char* path, Recognition recognise);
    void Release() { kept_.reset(); }

    // Of the kept file:
    const FormatEntry* format() const { return kept_->format; }
    Input input() const { return InputOf(*kept_->file); }
    // For a decode that reads the file after another path is kept.
    std::shared_ptr<const platform::MappedFile> mapping() const { return kept_->file; }
    // The picture's header as its format's header decode gives it, decoded at the
    // first call; null when there is no format or the decode fails.
    const BITMAPINFO* Header();

private:
    struct Kept {
        std::string path;
        std::shared_ptr<const platform::MappedFile> file;
        const FormatEntry* format = nullptr;
        bool headerRead = false;
        std::optional<BITMAPINFO> header;
    };
    std::optional<Kept> kept_;
};

}  // namespace imgcodec
