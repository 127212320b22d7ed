/*
 * Implements the codec interface by returning what a CodecScript holds and logging calls and
 * arguments back into it. The decode methods choose which of the script's pictures is shown and
 * whether decoding succeeded; the header, size and row getters then read that choice through
 * ShownInfo and ShownRows. The script is held by reference, so it must outlive the codecs, and
 * codecs made from one script share its log and counters.
 */
#include "scripted_codec.h"

#include <algorithm>
#include <cstring>

namespace testsupport {

ScriptedCodec::ScriptedCodec(CodecScript& script) : script_(script) {
    ++script_.objectsCreated;
    ++script_.objectsAlive;
}

ScriptedCodec::~ScriptedCodec() {
    // Clears the codec's own state before the object is counted as gone; Destroy isn't logged, so
    // the call leaves no trace in calls.
    Destroy();
    --script_.objectsAlive;
}

int ScriptedCodec::DecodeImage(const char* path) {
    script_.calls.emplace_back("DecodeImage");
    script_.lastPath = path ? path : "";
    // The exchange runs first, so a hint is used up by this decode even when reducesOnHint is
    // false or the decode fails.
    shown_ = std::exchange(hinted_, false) && script_.reducesOnHint ? Shown::Reduced : Shown::Image;
    decoded_ = script_.decodeImage != 0;
    // Points into the script's vector, so a test that resizes alpha after the decode leaves this
    // pointer stale.
    alphaPlane = decoded_ && !script_.alpha.empty() ? script_.alpha.data() : nullptr;
    return script_.decodeImage;
}

int ScriptedCodec::DecodeImage(const uint8_t*, uint32_t, uint32_t) {
    script_.calls.emplace_back("DecodeImageMemory");
    // The memory decode ignores a pending size hint and leaves it for the next decode by path.
    shown_ = Shown::Image;
    decoded_ = script_.decodeImage != 0;
    alphaPlane = decoded_ && !script_.alpha.empty() ? script_.alpha.data() : nullptr;
    return script_.decodeImage;
}

int ScriptedCodec::DecodeThumbnail(const char* path) {
    script_.calls.emplace_back("DecodeThumbnail");
    script_.lastPath = path ? path : "";
    // A missing thumbnail returns early and keeps the picture, decode state and alpha plane of the
    // previous call.
    if (!script_.hasThumbnail) return 0;
    shown_ = Shown::Thumbnail;
    decoded_ = true;
    alphaPlane = nullptr;
    return 1;
}

int ScriptedCodec::DecodeImageHeader(const char* path) {
    script_.calls.emplace_back("DecodeImageHeader");
    script_.lastPath = path ? path : "";
    shown_ = Shown::Image;
    decoded_ = script_.decodeImageHeader != 0;
    // Sets decoded_ like a full decode, so GetBITMAPINFO can answer after it, but leaves
    // alphaPlane and a pending hint as they were.
    return script_.decodeImageHeader;
}

int ScriptedCodec::DecodeExif(const char* path, JPGEXIFINFO* info) {
    script_.calls.emplace_back("DecodeExif");
    script_.lastPath = path ? path : "";
    if (script_.decodeExif && info) *info = script_.exif;
    return script_.decodeExif;
}

int ScriptedCodec::GetBITMAPINFO(BITMAPINFO* info) {
    script_.calls.emplace_back("GetBITMAPINFO");
    // info is written only after a successful decode; on failure the caller's struct keeps its
    // contents.
    if (!decoded_ || !script_.getBitmapInfo) return 0;
    *info = ShownInfo();
    return script_.getBitmapInfo;
}

uint32_t ScriptedCodec::GetImgBitsBufSize() {
    script_.calls.emplace_back("GetImgBitsBufSize");
    return static_cast<uint32_t>(ShownRows().size());
}

int ScriptedCodec::SetTopDownBottomUp(int bottomUp) {
    // The direction is logged with its value but doesn't flip the rows, which are handed out in
    // the order the test stored them.
    script_.calls.emplace_back("SetTopDownBottomUp:" + std::to_string(bottomUp));
    return 1;
}

int ScriptedCodec::GetImgBitsBuffer(uint8_t* buffer) {
    script_.calls.emplace_back("GetImgBitsBuffer");
    if (!script_.getImgBitsBuffer) return 0;
    const auto& rows = ShownRows();
    // Copies all of the shown rows, so the buffer needs at least the size GetImgBitsBufSize
    // reports.
    std::copy(rows.begin(), rows.end(), buffer);
    return 1;
}

int ScriptedCodec::EncodeImage(const char* path, const BITMAPINFO* header, const uint8_t* bits) {
    script_.calls.emplace_back("EncodeImageFile");
    script_.lastPath = path ? path : "";
    script_.lastQuality = jpegQuality;
    script_.encodedHeader = *header;
    // The length comes from biSizeImage, so a header with 0 there records no pixels. The input is
    // recorded even when the script makes the encode fail.
    script_.encodedBits.assign(bits, bits + header->bmiHeader.biSizeImage);
    // Kept so that a test can check which buffer was passed; the copy above is the one to read
    // pixels from.
    script_.encodedFrom = bits;
    return script_.encodeImage;
}

int ScriptedCodec::EncodeImage(uint8_t** out, int32_t* outSize, uint32_t type, const BITMAPINFO* header,
                               const uint8_t* bits) {
    script_.calls.emplace_back("EncodeImageMemory");
    script_.lastQuality = jpegQuality;
    script_.encodedType = static_cast<int>(type);
    script_.encodedHeader = *header;
    script_.encodedBits.assign(bits, bits + header->bmiHeader.biSizeImage);
    // On failure out and outSize stay untouched. On success out points into the script's own
    // vector, which keeps ownership of the bytes.
    if (!script_.encodeImage) return 0;
    *out = script_.encodedOutput.data();
    *outSize = static_cast<int32_t>(script_.encodedOutput.size());
    return script_.encodeImage;
}

int ScriptedCodec::SetQukaExifFlag(int index, uint16_t value) {
    script_.calls.emplace_back("SetQukaExifFlag");
    script_.makerValues.emplace_back(index, value);
    return 1;
}

// shown_ and decoded_ are left alone, so the header and rows can still be read afterwards.
void ScriptedCodec::Destroy() {
    alphaPlane = nullptr;
    hinted_ = false;
}

int ScriptedCodec::SetAlphaPlaneWanted(int wanted) {
    script_.calls.emplace_back("SetAlphaPlaneWanted:" + std::to_string(wanted));
    return 1;
}

int ScriptedCodec::SetDecodeSizeHint(int32_t width, int32_t height) {
    script_.calls.emplace_back("SetDecodeSizeHint");
    script_.sizeHints.emplace_back(width, height);
    // A call without two positive sizes also cancels an earlier hint.
    hinted_ = width > 0 && height > 0;
    // (0, 0) is accepted as a reset and returns 1, while (100, 0) or a negative size returns 0.
    return hinted_ || (width == 0 && height == 0) ? 1 : 0;
}

const BITMAPINFO& ScriptedCodec::ShownInfo() const {
    if (shown_ == Shown::Thumbnail) return script_.thumbnailInfo;
    return shown_ == Shown::Reduced ? script_.reducedInfo : script_.info;
}

const std::vector<uint8_t>& ScriptedCodec::ShownRows() const {
    if (shown_ == Shown::Thumbnail) return script_.thumbnailRows;
    return shown_ == Shown::Reduced ? script_.reducedRows : script_.rows;
}

imageio3::Services ScriptedServices(CodecScript& script) {
    // Each call of the factory makes a new codec on the same script; the capture is by reference,
    // so the script must outlive the returned Services too.
    return imageio3::Services{[&script] { return std::make_unique<ScriptedCodec>(script); }};
}

}  // namespace testsupport
