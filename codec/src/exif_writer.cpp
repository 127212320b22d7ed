/*
 * Builds the EXIF payload for a JPEG with libexif: resolution tags, the EXIF version and the maker
 * note. BuildExifPayload fills an ExifData through the two Add helpers, has libexif serialise it
 * and copies the result to the caller's vector. Entries, data and saved bytes come from one
 * ExifMem, which is declared first and so released last.
 */
#include "exif_writer.h"

#include <algorithm>

#include <libexif/exif-entry.h>
#include <libexif/exif-utils.h>

#include "exif_data.h"

namespace imgcodec {
namespace {

// Used both for the data and for each value set by hand; the two must agree, or the numbers would
// be read back with their bytes swapped.
constexpr ExifByteOrder kOrder = EXIF_BYTE_ORDER_INTEL;

// The block exif_data_save_data allocates.
struct SavedBytes {
    explicit SavedBytes(ExifMem* owner) : mem(owner) {}
    // A copy would free the same bytes twice.
    SavedBytes(const SavedBytes&) = delete;
    SavedBytes& operator=(const SavedBytes&) = delete;
    ~SavedBytes() {
        if (bytes) exif_mem_free(mem, bytes);
    }
    ExifMem* mem;
    unsigned char* bytes = nullptr;
    unsigned int size = 0;
};

// A tag with libexif's default format and value, added to `ifd`.
ExifEntry* AddInitialised(ExifData* data, ExifMem* mem, ExifIfd ifd, ExifTag tag) {
    ExifEntry* entry = exif_entry_new_mem(mem);
    if (!entry) return nullptr;
    exif_content_add_entry(data->ifd[ifd], entry);
    // The IFD holds its own reference after the add, so ours is dropped and the returned pointer
    // is borrowed from `data`.
    exif_entry_unref(entry);
    // Must follow the add: libexif initialises only an entry that already belongs to an IFD.
    exif_entry_initialize(entry, tag);
    return entry->data ? entry : nullptr;
}

bool AddResolution(ExifData* data, ExifMem* mem, uint16_t xDpi, uint16_t yDpi) {
    ExifEntry* x = AddInitialised(data, mem, EXIF_IFD_0, EXIF_TAG_X_RESOLUTION);
    ExifEntry* y = AddInitialised(data, mem, EXIF_IFD_0, EXIF_TAG_Y_RESOLUTION);
    ExifEntry* unit = AddInitialised(data, mem, EXIF_IFD_0, EXIF_TAG_RESOLUTION_UNIT);
    if (!x || !y || !unit) return false;
    exif_set_rational(x->data, kOrder, ExifRational{xDpi, 1});
    exif_set_rational(y->data, kOrder, ExifRational{yDpi, 1});
    // 2 stands for inch, so 300 dots per inch is stored as 300/1 with unit 2.
    exif_set_short(unit->data, kOrder, 2);
    return true;
}

bool AddMakerNote(ExifData* data, ExifMem* mem, const std::array<uint16_t, 10>& values) {
    ExifEntry* entry = exif_entry_new_mem(mem);
    if (!entry) return false;
    // Allocated from the entry's own ExifMem, because the entry frees its data through it.
    auto* bytes = static_cast<unsigned char*>(exif_mem_alloc(mem, kMakerNoteSize));
    if (!bytes) {
        exif_entry_unref(entry);
        return false;
    }
    std::copy(std::begin(kMakerNoteHeader), std::end(kMakerNoteHeader), bytes);
    for (size_t i = 0; i < kMakerValueCount; ++i) {
        // Low byte first, as ReadMakerValues expects: 0x1234 becomes 0x34 0x12.
        bytes[sizeof(kMakerNoteHeader) + 2 * i] = static_cast<unsigned char>(values[i] & 0xFF);
        bytes[sizeof(kMakerNoteHeader) + 2 * i + 1] = static_cast<unsigned char>(values[i] >> 8);
    }
    entry->tag = EXIF_TAG_MAKER_NOTE;
    entry->format = EXIF_FORMAT_UNDEFINED;
    entry->components = kMakerNoteSize;
    entry->size = kMakerNoteSize;
    entry->data = bytes;
    exif_content_add_entry(data->ifd[EXIF_IFD_EXIF], entry);
    exif_entry_unref(entry);
    return true;
}

}  // namespace

bool BuildExifPayload(const ExifContentToWrite& content, std::vector<uint8_t>& payload) {
    payload.clear();
    const bool resolution = content.xDotsPerInch != 0 && content.yDotsPerInch != 0;
    // Success with an empty payload tells the caller there is nothing to write.
    if (!resolution && !content.makerValues) return true;

    const ExifMemPtr mem(exif_mem_new_default());
    if (!mem) return false;
    const ExifDataPtr data(exif_data_new_mem(mem.get()));
    if (!data) return false;
    exif_data_set_byte_order(data.get(), kOrder);
    if (resolution && !AddResolution(data.get(), mem.get(), content.xDotsPerInch, content.yDotsPerInch))
        return false;
    if (!AddInitialised(data.get(), mem.get(), EXIF_IFD_EXIF, EXIF_TAG_EXIF_VERSION)) return false;
    if (content.makerValues && !AddMakerNote(data.get(), mem.get(), *content.makerValues)) return false;

    SavedBytes saved(mem.get());
    exif_data_save_data(data.get(), &saved.bytes, &saved.size);
    if (!saved.bytes || saved.size == 0) return false;
    payload.assign(saved.bytes, saved.bytes + saved.size);
    return true;
}

}  // namespace imgcodec
