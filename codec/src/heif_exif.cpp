// The EXIF block of a HEIF or AVIF file: the primary image's Exif item, whose
// first four bytes give the offset of the TIFF header after them.
#include <optional>
#include <vector>

#include "exif_record.h"
#include "format_table.h"
#include "heif_session.h"

namespace imgcodec {
namespace {

// libheif hands out a copy of the item.
std::vector<uint8_t> ExifItem(const heif_image_handle* handle) {
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) != 1) return {};
    std::vector<uint8_t> item(heif_image_handle_get_metadata_size(handle, id));
    if (item.empty() || heif_image_handle_get_metadata(handle, id, item.data()).code != heif_error_Ok) return {};
    return item;
}

// The file offset of the block is not known: no thumbnail offset in the record.
std::optional<ExifSegment> SegmentOf(const std::vector<uint8_t>& item) {
    if (item.size() < 4) return std::nullopt;
    const size_t offset = (size_t{item[0]} << 24) | (size_t{item[1]} << 16) | (size_t{item[2]} << 8) | item[3];
    const size_t rest = item.size() - 4;
    if (offset < rest)
        if (const auto segment = ExifSegmentOf({item.data() + 4 + offset, rest - offset}, 0)) return segment;
    return ExifSegmentOf({item.data() + 4, rest}, 0);
}

}  // namespace

bool ReadHeifExif(Input in, JPGEXIFINFO& info) {
    const HeifFile file(in);
    if (!file) return false;
    const std::vector<uint8_t> item = ExifItem(file.primary());
    const auto segment = SegmentOf(item);
    return segment && ReadExifRecord(*segment, info);
}

}  // namespace imgcodec
