/*
 * Keeps one mapped file with its recognised format and lazily decoded header. Keep must have
 * returned true before Header is called, because Header dereferences the kept entry unchecked.
 */
#include "kept_file.h"

#include <new>
#include <utility>

#include "file_work.h"

namespace imgcodec {
namespace {

// A mapping that the tally counts while it is held.
std::shared_ptr<const platform::MappedFile> Map(const char* path) {
    auto file = std::make_unique<const platform::MappedFile>(path);
    if (!*file) return nullptr;
    Tally(FileWork::Mapping);
    // If shared_ptr cannot allocate its control block it still runs this deleter, so the tally
    // stays balanced.
    return {file.release(), [](const platform::MappedFile* mapped) {
                delete mapped;
                Tally(FileWork::Unmapping);
            }};
}

}  // namespace

bool KeptFile::Keep(const char* path, Recognition recognise) {
    if (!path) return false;
    if (kept_ && kept_->path == path && kept_->file->Unchanged(path)) return true;
    // Dropped before mapping, so a failure leaves nothing kept.
    kept_.reset();
    try {
        auto file = Map(path);
        if (!file) return false;
        const FormatEntry* format = recognise(InputOf(*file), path);
        kept_ = Kept{path, std::move(file), format, false, std::nullopt};
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

const BITMAPINFO* KeptFile::Header() {
    Kept& kept = *kept_;
    if (!kept.headerRead && kept.format) {
        Tally(FileWork::HeaderRead);
        DecodedImage header;
        try {
            if (kept.format->decode(input(), DecodeWhat::Header, header)) kept.header = header.info;
            // A failed decode also counts as read and is not repeated; only running out of memory
            // leaves the flag unset.
            kept.headerRead = true;
        } catch (const std::bad_alloc&) {
            // Not kept: the next call tries again.
        }
    }
    return kept.header ? &*kept.header : nullptr;
}

}  // namespace imgcodec
