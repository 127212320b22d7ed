// A codec whose every answer a test sets: the header, the rows, the alpha plane,
// each member's result; it logs which members were called.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "document/services.h"
#include "imgcodec/codec_image.h"

namespace testsupport {

struct CodecScript {
    // The picture a successful DecodeImage yields (and, with thumbnail set, DecodeThumbnail).
    BITMAPINFO info{};
    std::vector<uint8_t> rows;   // what GetImgBitsBuffer writes, in the order the test wants
    std::vector<uint8_t> alpha;  // empty = no alpha plane
    BITMAPINFO thumbnailInfo{};
    std::vector<uint8_t> thumbnailRows;
    bool hasThumbnail = false;
    // With reducesOnHint, a DecodeImage that follows a nonzero SetDecodeSizeHint
    // yields this picture instead.
    bool reducesOnHint = false;
    BITMAPINFO reducedInfo{};
    std::vector<uint8_t> reducedRows;

    int decodeImage = 1;
    int decodeImageHeader = 1;
    int getBitmapInfo = 1;
    int getImgBitsBuffer = 1;
    int decodeExif = 0;
    JPGEXIFINFO exif{};          // written by DecodeExif
    int encodeImage = 1;

    // Filled by the codec.
    std::vector<std::string> calls;  // member names, in order
    std::string lastPath;
    std::vector<std::pair<int32_t, int32_t>> sizeHints;  // SetDecodeSizeHint's arguments
    uint8_t lastQuality = 0;
    int encodedType = -1;
    BITMAPINFO encodedHeader{};
    std::vector<uint8_t> encodedBits;  // biSizeImage bytes of the pixels given to EncodeImage
    const uint8_t* encodedFrom = nullptr;  // where those pixels lay
    std::vector<std::pair<int, uint16_t>> makerValues;
    std::vector<uint8_t> encodedOutput{1, 2, 3};  // what a memory encode hands out
    int objectsCreated = 0;
    int objectsAlive = 0;
};

class ScriptedCodec final : public CodecImage {
public:
    explicit ScriptedCodec(CodecScript& script);
    ~ScriptedCodec() override;

    int DecodeImage(const char* path) override;
    int DecodeImage(const uint8_t* data, uint32_t size, uint32_t type) override;
    int DecodeThumbnail(const char* path) override;
    int DecodeImageHeader(const char* path) override;
    int DecodeExif(const char* path, JPGEXIFINFO* info) override;
    int GetBITMAPINFO(BITMAPINFO* info) override;
    uint32_t GetImgBitsBufSize() override;
    int SetTopDownBottomUp(int bottomUp) override;
    int GetImgBitsBuffer(uint8_t* buffer) override;
    int EncodeImage(const char* path, const BITMAPINFO* header, const uint8_t* bits) override;
    int EncodeImage(uint8_t** out, int32_t* outSize, uint32_t type, const BITMAPINFO* header,
                    const uint8_t* bits) override;
    int SetQukaExifFlag(int index, uint16_t value) override;
    void Destroy() override;
    int SetDecodeSizeHint(int32_t width, int32_t height) override;
    int SetAlphaPlaneWanted(int wanted) override;

private:
    enum class Shown { Image, Thumbnail, Reduced };
    const BITMAPINFO& ShownInfo() const;
    const std::vector<uint8_t>& ShownRows() const;

    CodecScript& script_;
    Shown shown_ = Shown::Image;
    bool hinted_ = false;
    bool decoded_ = false;
};

// Services whose codec objects follow `script`.
imageio3::Services ScriptedServices(CodecScript& script);

}  // namespace testsupport
