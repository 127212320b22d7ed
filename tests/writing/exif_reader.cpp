/*
 * Loads a file's EXIF data with libexif and returns its MakerNote as a copy, which stays valid
 * after the loaded data is released on return.
 */
#include <libexif/exif-data.h>

#include <cstdint>
#include <memory>

#include "file_readers.h"

namespace writingtest {
namespace {

struct ExifReleaser {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

}  // namespace

std::optional<std::vector<uint8_t>> ExifMakerNote(const std::string& path) {
    const std::unique_ptr<ExifData, ExifReleaser> data(exif_data_new_from_file(path.c_str()));
    if (!data) return std::nullopt;
    // The entry belongs to data and is not released separately.
    ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_EXIF], EXIF_TAG_MAKER_NOTE);
    if (!entry || !entry->data) return std::nullopt;
    return std::vector<uint8_t>(entry->data, entry->data + entry->size);
}

}  // namespace writingtest
