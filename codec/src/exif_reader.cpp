// The EXIF record of an EXIF block, read with libexif.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include <libexif/exif-utils.h>

#include "exif_data.h"
#include "exif_record.h"
#include "jpeg_extras.h"

namespace imgcodec {
namespace {

// Typed lookups over a loaded ExifData, which the reader borrows and does not free. The byte order
// is taken once in the constructor, so the block has to be loaded before the reader is made. A tag
// stored in a format the getter does not ask for reads as absent.
class EntryReader {
public:
    explicit EntryReader(ExifData* data) : data_(data), order_(exif_data_get_byte_order(data)) {}

    // Copies up to the first NUL, the end of the entry or one byte short of the field, whichever
    // comes first: a 32-byte entry gives a 20-byte field at most 19 characters. No terminator is
    // written, so termination rests on a field that comes in zeroed. An entry holding only a NUL
    // copies nothing and still counts as found.
    bool Text(ExifIfd ifd, ExifTag tag, std::span<char> field) const {
        const ExifEntry* entry = Find(ifd, tag, EXIF_FORMAT_ASCII, 1);
        if (!entry || field.empty()) return false;
        const auto* text = reinterpret_cast<const char*>(entry->data);
        const size_t length = strnlen(text, std::min<size_t>(entry->size, field.size() - 1));
        std::memcpy(field.data(), text, length);
        return true;
    }

    // Takes the first component of a SHORT, LONG or BYTE entry. The formats exclude one another,
    // so at most one of the three lookups succeeds; signed formats give nullopt.
    std::optional<uint32_t> Unsigned(ExifIfd ifd, ExifTag tag) const {
        if (const ExifEntry* e = Find(ifd, tag, EXIF_FORMAT_SHORT, 2)) return exif_get_short(e->data, order_);
        if (const ExifEntry* e = Find(ifd, tag, EXIF_FORMAT_LONG, 4)) return exif_get_long(e->data, order_);
        if (const ExifEntry* e = Find(ifd, tag, EXIF_FORMAT_BYTE, 1)) return e->data[0];
        return std::nullopt;
    }

    std::optional<ExifRational> Rational(ExifIfd ifd, ExifTag tag) const {
        const ExifEntry* entry = Find(ifd, tag, EXIF_FORMAT_RATIONAL, 8);
        if (!entry) return std::nullopt;
        return exif_get_rational(entry->data, order_);
    }

    std::optional<ExifSRational> SignedRational(ExifIfd ifd, ExifTag tag) const {
        const ExifEntry* entry = Find(ifd, tag, EXIF_FORMAT_SRATIONAL, 8);
        if (!entry) return std::nullopt;
        return exif_get_srational(entry->data, order_);
    }

    // The span views memory owned by the ExifData and is valid only as long as that is. An absent
    // entry gives an empty span, so callers need only test the size.
    std::span<const unsigned char> Bytes(ExifIfd ifd, ExifTag tag) const {
        const ExifEntry* entry = Find(ifd, tag, EXIF_FORMAT_UNDEFINED, 1);
        if (!entry) return {};
        return {entry->data, entry->size};
    }

    bool Empty() const {
        for (const ExifContent* content : data_->ifd)
            if (content && content->count) return false;
        return true;
    }

private:
    // The entry, when it has the format and at least `bytes` bytes of data.
    const ExifEntry* Find(ExifIfd ifd, ExifTag tag, ExifFormat format, size_t bytes) const {
        // The getters read a fixed number of bytes without looking at the size again, for example
        // 8 for a rational, so the minimum passed in `bytes` is what keeps them inside the entry.
        const ExifEntry* entry = exif_content_get_entry(data_->ifd[ifd], tag);
        if (!entry || entry->format != format || entry->components == 0 || !entry->data ||
            entry->size < bytes)
            return nullptr;
        return entry;
    }

    ExifData* data_;
    ExifByteOrder order_;
};

struct TextField {
    ExifIfd ifd;
    ExifTag tag;
    // A function instead of a member pointer, because the returned span carries the length of its
    // field, which Text needs as its bound.
    std::span<char> (*field)(JPGEXIFINFO&);
};

constexpr TextField kTextFields[] = {
    {EXIF_IFD_0, EXIF_TAG_MAKE, [](JPGEXIFINFO& i) { return std::span<char>(i.make); }},
    {EXIF_IFD_0, EXIF_TAG_MODEL, [](JPGEXIFINFO& i) { return std::span<char>(i.model); }},
    {EXIF_IFD_0, EXIF_TAG_SOFTWARE, [](JPGEXIFINFO& i) { return std::span<char>(i.software); }},
};

template <typename T>
struct IntegerField {
    ExifIfd ifd;
    ExifTag tag;
    T JPGEXIFINFO::*field;
};

constexpr IntegerField<uint16_t> kShortFields[] = {
    {EXIF_IFD_0, EXIF_TAG_ORIENTATION, &JPGEXIFINFO::orientation},
    {EXIF_IFD_0, EXIF_TAG_RESOLUTION_UNIT, &JPGEXIFINFO::resolutionUnit},
    {EXIF_IFD_EXIF, EXIF_TAG_FLASH, &JPGEXIFINFO::flash},
    {EXIF_IFD_EXIF, EXIF_TAG_WHITE_BALANCE, &JPGEXIFINFO::whiteBalance},
    {EXIF_IFD_EXIF, EXIF_TAG_METERING_MODE, &JPGEXIFINFO::meteringMode},
    {EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_PROGRAM, &JPGEXIFINFO::exposureProgram},
    {EXIF_IFD_EXIF, EXIF_TAG_ISO_SPEED_RATINGS, &JPGEXIFINFO::isoSpeed},
};

constexpr IntegerField<uint32_t> kLongFields[] = {
    {EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, &JPGEXIFINFO::pixelWidth},
    {EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, &JPGEXIFINFO::pixelHeight},
};

// A tag that is absent leaves its field as the caller had it. The cast narrows to the type of the
// field, so a 16-bit field keeps the low 16 bits of a LONG.
template <typename T, size_t N>
void ReadIntegers(const EntryReader& reader, const IntegerField<T> (&fields)[N], JPGEXIFINFO& info) {
    for (const auto& f : fields)
        if (const auto value = reader.Unsigned(f.ifd, f.tag)) info.*f.field = static_cast<T>(*value);
}

// Numerator and denominator are stored as found, without dividing or reducing, so a zero
// denominator reaches the record too.
struct RationalField {
    ExifIfd ifd;
    ExifTag tag;
    uint32_t JPGEXIFINFO::*numerator;
    uint32_t JPGEXIFINFO::*denominator;
};

constexpr RationalField kRationalFields[] = {
    {EXIF_IFD_0, EXIF_TAG_X_RESOLUTION, &JPGEXIFINFO::xResolutionNum, &JPGEXIFINFO::xResolutionDen},
    {EXIF_IFD_0, EXIF_TAG_Y_RESOLUTION, &JPGEXIFINFO::yResolutionNum, &JPGEXIFINFO::yResolutionDen},
    {EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_TIME, &JPGEXIFINFO::exposureTimeNum, &JPGEXIFINFO::exposureTimeDen},
    {EXIF_IFD_EXIF, EXIF_TAG_FNUMBER, &JPGEXIFINFO::fNumberNum, &JPGEXIFINFO::fNumberDen},
    {EXIF_IFD_EXIF, EXIF_TAG_FOCAL_LENGTH, &JPGEXIFINFO::focalLengthNum, &JPGEXIFINFO::focalLengthDen},
};

// Reads back what AddMakerNote in the writer stores: the 6-byte header, then ten 16-bit values, 26
// bytes in all. A longer note is accepted and its tail ignored; a note with another header leaves
// the record untouched.
void ReadMakerValues(const EntryReader& reader, JPGEXIFINFO& info) {
    const auto note = reader.Bytes(EXIF_IFD_EXIF, EXIF_TAG_MAKER_NOTE);
    if (note.size() < kMakerNoteSize || std::memcmp(note.data(), kMakerNoteHeader, sizeof(kMakerNoteHeader)) != 0)
        return;
    const unsigned char* values = note.data() + sizeof(kMakerNoteHeader);
    // The values are low byte first whatever the byte order of the block, so the bytes 0x34 0x12
    // give 0x1234. This is why the reader's order is not used here.
    for (size_t i = 0; i < kMakerValueCount; ++i)
        info.makerValues[i] = static_cast<uint16_t>(values[2 * i] | (values[2 * i + 1] << 8));
    info.makerValuesPresent = 1;
}

void ReadFields(const EntryReader& reader, JPGEXIFINFO& info) {
    for (const auto& f : kTextFields) reader.Text(f.ifd, f.tag, f.field(info));
    // The time the picture was taken wins; the IFD0 time is read only when the first tag is absent
    // or not ASCII.
    if (!reader.Text(EXIF_IFD_EXIF, EXIF_TAG_DATE_TIME_ORIGINAL, info.dateTime))
        reader.Text(EXIF_IFD_0, EXIF_TAG_DATE_TIME, info.dateTime);
    ReadIntegers(reader, kShortFields, info);
    ReadIntegers(reader, kLongFields, info);
    for (const auto& f : kRationalFields) {
        if (const auto value = reader.Rational(f.ifd, f.tag)) {
            info.*f.numerator = value->numerator;
            info.*f.denominator = value->denominator;
        }
    }
    if (const auto bias = reader.SignedRational(EXIF_IFD_EXIF, EXIF_TAG_EXPOSURE_BIAS_VALUE)) {
        info.exposureBiasNum = bias->numerator;
        info.exposureBiasDen = bias->denominator;
    }
    ReadMakerValues(reader, info);
}

// libexif reads a block only after an "Exif\0\0" header; containers that store
// the bare TIFF structure get one in front of a copy.
void LoadBlock(ExifData* data, const ExifSegment& segment) {
    if (segment.payload.data) {
        exif_data_load_data(data, segment.payload.data, static_cast<unsigned int>(segment.payload.size));
        return;
    }
    static constexpr unsigned char kHeader[6] = {'E', 'x', 'i', 'f', 0, 0};
    // This copy ends with the function, which works because libexif copies the entry data it
    // keeps.
    std::vector<unsigned char> block(kHeader, kHeader + sizeof(kHeader));
    block.insert(block.end(), segment.tiff.data, segment.tiff.data + segment.tiff.size);
    exif_data_load_data(data, block.data(), static_cast<unsigned int>(block.size()));
}

}  // namespace

bool ReadExifRecord(const ExifSegment& segment, JPGEXIFINFO& info) {
    // LoadBlock hands libexif the TIFF size plus the 6 header bytes as an unsigned int, and this
    // bound keeps that sum within 32 bits.
    if (segment.tiff.size > UINT32_MAX - 6) return false;
    ExifDataPtr data(exif_data_new());
    if (!data) return false;
    // Report what the file holds: no defaults for missing mandatory tags.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    // Loading comes after the option is cleared, since libexif applies it while loading, and
    // before the reader is made, which takes the byte order the load has set.
    LoadBlock(data.get(), segment);
    const EntryReader reader(data.get());
    // exif_data_load_data returns no status, so a block it could not read shows only as a lack of
    // entries.
    if (reader.Empty()) return false;
    ReadFields(reader, info);
    const auto thumbnail = FindExifThumbnail(segment);
    // A missing thumbnail does not fail the record. The range counts from the TIFF header, so the
    // start of that header is added: 12 + 500 gives file offset 512. A tiffOffset of 0 means the
    // position is unknown, and then no offset can be reported.
    if (thumbnail && segment.tiffOffset != 0 && segment.tiffOffset + thumbnail->offset <= UINT32_MAX) {
        info.thumbnailOffset = static_cast<uint32_t>(segment.tiffOffset + thumbnail->offset);
        info.thumbnailLength = static_cast<uint32_t>(thumbnail->length);
    }
    return true;
}

bool ReadExif(Input in, JPGEXIFINFO& info) {
    const auto segment = FindExifSegment(in);
    return segment && ReadExifRecord(*segment, info);
}

}  // namespace imgcodec
