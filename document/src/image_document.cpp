/*
 * Holds one picture's path, kind, layout, raster and codec, and sends each request to the loader
 * for its kind. Attach must succeed first, because ReadInfo and Load find their row in a constant
 * table by the kind it stored. The loaders report back through Describe, which leaves a layout
 * without pixels, and Take, which installs layout and raster together. A codec kept by a header
 * read is reused by the load that follows.
 */
#include "document/image_document.h"

#include <array>
#include <memory>
#include <utility>

#include "protocol/sibling_slots.h"
#include "raster/image_desc.h"
#include "document/loaders.h"
#include "imageio3/messages.h"

namespace imageio3 {
namespace {

// Negative sides become 0 before the cast; otherwise -1 would turn into 4294967295.
PictureSize OwnSize(const ImageDesc& layout) {
    return {static_cast<uint32_t>(std::max(layout.width, 0)), static_cast<uint32_t>(std::max(layout.height, 0))};
}

struct InfoRequest {
    FileKind kind;
    int32_t depthMode;
    uint16_t expectedTag;
    BITMAPINFO* header;  // zero-filled, for the kinds that ask for one
};

using InfoReader = int32_t (*)(ImageDocument&, const InfoRequest&);
using FullLoader = int32_t (*)(ImageDocument&, FileKind, const LoadOptions&);

// One row of the dispatch table: how a kind answers a size request and how it loads its pixels.
struct KindEntry {
    FileKind kind;
    bool needsHeaderBuffer;  // ReadInfo obtains a BITMAPINFO for the reader
    InfoReader readInfo;
    FullLoader load;
};

// Answers with a constant size and does not look at the file, so it succeeds even for one that
// fails to load later.
template <int32_t W, int32_t H>
int32_t FixedSize(ImageDocument& document, const InfoRequest&) {
    document.Describe(DocumentLayout(W, H));
    return 1;
}

int32_t CodecInfo(ImageDocument& d, const InfoRequest& r) {
    return ReadCodecInfo(d, r.kind, r.depthMode, r.header);
}
int32_t CodecLoad(ImageDocument& d, FileKind kind, const LoadOptions& o) { return LoadCodec(d, kind, o); }

// Codec kinds need the header buffer: ReadCodecInfo treats a null header as unreadable and would
// describe the FAIL picture instead.
constexpr KindEntry kCodecEntry(FileKind kind) { return {kind, true, CodecInfo, CodecLoad}; }

// Rows are found by kind, so their order carries no meaning. Where one loader serves both columns,
// its flag decides: 0 describes only, 1 brings pixels too. A collage's tag is checked only for
// information; the load passes 0, which skips the check.
constexpr std::array kKinds = {
    KindEntry{FileKind::Folder, false, FixedSize<kFolderPictureWidth, kFolderPictureHeight>,
              [](ImageDocument& d, FileKind, const LoadOptions&) { return MakeFolderPicture(d); }},
    KindEntry{FileKind::Shape, false, FixedSize<kShapeInfoSide, kShapeInfoSide>,
              [](ImageDocument& d, FileKind, const LoadOptions& o) { return LoadFigure(d, o.fitTarget); }},
    KindEntry{FileKind::Mds, false, FixedSize<kMdsInfoWidth, kMdsInfoHeight>,
              [](ImageDocument& d, FileKind, const LoadOptions&) { return LoadMds(d); }},
    KindEntry{FileKind::Collage, false,
              [](ImageDocument& d, const InfoRequest& r) { return LoadCollage(d, 0, r.expectedTag); },
              [](ImageDocument& d, FileKind, const LoadOptions&) { return LoadCollage(d, 1, 0); }},
    KindEntry{FileKind::Tem, false,
              [](ImageDocument& d, const InfoRequest&) { return LoadTem(d, 0); },
              [](ImageDocument& d, FileKind, const LoadOptions&) { return LoadTem(d, 1); }},
    KindEntry{FileKind::Graphic, false,
              [](ImageDocument& d, const InfoRequest&) { return LoadGraphic(d, 0); },
              [](ImageDocument& d, FileKind, const LoadOptions&) { return LoadGraphic(d, 1); }},
    KindEntry{FileKind::Qkf, false,
              [](ImageDocument& d, const InfoRequest&) { return LoadQkf(d); },
              [](ImageDocument& d, FileKind, const LoadOptions&) { return LoadQkf(d); }},
    KindEntry{FileKind::Page, false,
              [](ImageDocument& d, const InfoRequest&) { return ReadPageInfo(d); },
              [](ImageDocument& d, FileKind, const LoadOptions&) { return LoadPageDocument(d); }},
    KindEntry{FileKind::Dicom, true,
              [](ImageDocument& d, const InfoRequest& r) { return ReadDicomInfo(d, r.header); },
              [](ImageDocument& d, FileKind, const LoadOptions&) { return LoadDicom(d); }},
    kCodecEntry(FileKind::Tiff),
    kCodecEntry(FileKind::Jpeg),
    kCodecEntry(FileKind::Bmp),
    kCodecEntry(FileKind::Ico),
    kCodecEntry(FileKind::Gif),
    kCodecEntry(FileKind::Wmf),
    kCodecEntry(FileKind::Png),
    kCodecEntry(FileKind::Webp),
    kCodecEntry(FileKind::Heif),
    kCodecEntry(FileKind::Avif),
};

// Null for a kind without a row, such as Refused; both callers turn that into 0.
const KindEntry* Find(FileKind kind) {
    for (const auto& entry : kKinds)
        if (entry.kind == kind) return &entry;
    return nullptr;
}

}  // namespace

ImageDocument::ImageDocument(Services services) : services_(std::move(services)) {
    platform::FreeUnusedLibraries();
}

ImageDocument::~ImageDocument() {
    ReleaseRaster();
    collage_.Reset();
}

// Drops the old raster first, so a layout never stands beside pixels of another size. It also
// resets the placed size, so LoadCodec calls PlaceAs only after the picture is stored.
void ImageDocument::Describe(const ImageDesc& layout) {
    ReleaseRaster();
    desc_ = layout;
    desc_.bits = nullptr;
    placed_ = OwnSize(layout);
}

// The pointer is read from raster_ after the move, as the parameter no longer owns the block;
// whatever bits the layout carried are ignored.
void ImageDocument::Take(const ImageDesc& layout, platform::PageBuffer raster) {
    raster_ = std::move(raster);
    desc_ = layout;
    desc_.bits = raster_.data();
    placed_ = OwnSize(layout);
}

// The size fields stay; only the pixels go, and the pointer with them so that it cannot dangle.
void ImageDocument::ReleaseRaster() {
    raster_.Reset();
    desc_.bits = nullptr;
}

// Loaded on first use and then shared by later calls; a failed load leaves the reference empty, so
// the next call tries again.
const ComponentRef& ImageDocument::Collage() {
    if (!collage_) collage_ = ComponentRef::Load(siblings::collage::kFile);
    return collage_;
}

// Borrows the kept codec without taking it, so a later load still finds it; otherwise a temporary
// one lives until the return. True means the decode was attempted, and its outcome is in
// exifResult. Without a codec the earlier block stays unchanged.
bool ImageDocument::ReadExif() {
    std::unique_ptr<CodecImage> made;
    CodecImage* codec = codec_ ? codec_.get() : (made = services_.createCodec()).get();
    if (!codec) return false;
    exif_ = ExifBlock{};
    exif_.recordSize = kExifRecordSize;
    // Only the low byte of the result is kept.
    exif_.exifResult = static_cast<uint8_t>(codec->DecodeExif(path_.c_str(), &exif_.info));
    return true;
}

// Ownership passes to the caller, so a second call makes a new codec. The result may be null when
// none can be made.
std::unique_ptr<CodecImage> ImageDocument::TakeCodec() {
    return codec_ ? std::move(codec_) : services_.createCodec();
}

ImageDesc DocumentLayout(int32_t width, int32_t height, int32_t bitsPerPixel) {
    ImageDesc layout{};
    layout.planes = 1;
    layout.bitsPerPixel = static_cast<int16_t>(bitsPerPixel);
    layout.width = width;
    layout.height = height;
    // Bits round up to whole bytes per pixel: 1 bit gives 1, 15 gives 2, 24 gives 3.
    layout.stride = static_cast<int32_t>(DocumentStride(width, (bitsPerPixel + 7) / 8));
    return layout;
}

// Empty both for a raster of no bytes and for a failed allocation; a caller that accepts pictures
// without pixels must test the size beforehand, as LoadDicom does.
platform::PageBuffer AllocateRaster(const ImageDesc& layout) {
    const int64_t bytes = RasterBytes(layout.stride, layout.height);
    if (bytes <= 0) return {};
    return platform::PageBuffer::Allocate(static_cast<size_t>(bytes));
}

int32_t ImageDocument::Attach(const char* path) {
    const FileKind kind = Classify(path);
    if (kind == FileKind::Refused) return 0;
    // A folder cannot be opened as a file, so only other kinds must prove readable. Path and kind
    // are stored after this test, so a refused path leaves the previous attachment in place.
    if (kind != FileKind::Folder && !platform::File::OpenRead(path, platform::Share::Read)) return 0;
    path_ = path;
    kind_ = kind;
    return 1;
}

int32_t ImageDocument::ReadInfo(int32_t depthMode, uint16_t expectedTag) {
    const KindEntry* entry = Find(kind_);
    if (!entry) return 0;
    InfoRequest request{kind_, depthMode, expectedTag, nullptr};
    // Lives until this call returns, so a reader must not keep the pointer it receives.
    platform::PageBuffer header;
    if (entry->needsHeaderBuffer) {
        header = platform::PageBuffer::Allocate(sizeof(BITMAPINFO));
        if (!header) {
            platform::ShowMessage(messages::kNoInfoMemory);
            return 0;
        }
        request.header = reinterpret_cast<BITMAPINFO*>(header.data());
    }
    return entry->readInfo(*this, request);
}

int32_t ImageDocument::Load(const LoadOptions& options) {
    const KindEntry* entry = Find(kind_);
    if (!entry) return 0;
    return entry->load(*this, kind_, options);
}

}  // namespace imageio3
