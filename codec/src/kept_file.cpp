#include "kept_file.h"

#include <new>
#include <utility>

#include "file_work.h"

namespace imgcodec {

bool KeptFile::Keep(const char* path, Recognition recognise) {
    if (!path) return false;
    if (kept_ && kept_->path == path && kept_->file->Unchanged(path)) return true;
    kept_.reset();
    auto file = std::make_shared<const platform::MappedFile>(path);
    if (!*file) return false;
    Tally(FileWork::Mapping);
    const FormatEntry* format = recognise(InputOf(*file), path);
    kept_ = Kept{path, std::move(file), format, false, std::nullopt};
    return true;
}

const BITMAPINFO* KeptFile::Header() {
    Kept& kept = *kept_;
    if (!kept.headerRead && kept.format) {
        Tally(FileWork::HeaderRead);
        DecodedImage header;
        try {
            if (kept.format->decode(input(), DecodeWhat::Header, header)) kept.header = header.info;
            kept.headerRead = true;
        } catch (const std::bad_alloc&) {
            // Not kept: the next call tries again.
        }
    }
    return kept.header ? &*kept.header : nullptr;
}

}  // namespace imgcodec
