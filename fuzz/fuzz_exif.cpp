// The JPEG EXIF record and the EXIF thumbnail. The readers run twice: on the
// fuzzer's own buffer, where the sanitizers see every read past its end (a mapped
// file hides those up to the end of its page), and through the codec's path API
// with the follow-up calls a host makes on the thumbnail.
#include "format_table.h"
#include "fuzz_target.h"
#include "harness.h"
#include "jpeg_extras.h"

namespace {

void ReadFromMemory(const uint8_t* data, size_t size) {
    const imgcodec::Input in{data, size};
    if (!imgcodec::RecogniseJpeg(in)) return;
    JPGEXIFINFO info{};
    imgcodec::ReadExif(in, info);
    imgcodec::DecodedImage thumbnail;
    if (!imgcodec::DecodeJpegThumbnail(in, thumbnail)) return;
    const BITMAPINFOHEADER& header = thumbnail.info.bmiHeader;
    const size_t rows = imgcodec::CheckedDibSize(header.biWidth, header.biHeight, header.biBitCount);
    if (rows == 0 || thumbnail.bits.size() < rows) fuzz::Fail("a thumbnail with fewer rows than its header");
}

void ReadFromFile(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteScratchFile("input.jpg", data, size);
    auto codec = CreateCodecImage(0);
    if (!codec) fuzz::Fail("no codec object");
    JPGEXIFINFO info{};
    codec->DecodeExif(path.c_str(), &info);
    if (codec->DecodeThumbnail(path.c_str())) fuzz::DriveDecoded(*codec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ReadFromMemory(data, size);
    ReadFromFile(data, size);
    return 0;
}
