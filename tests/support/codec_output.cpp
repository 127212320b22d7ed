/*
 * Decodes with a new codec for each call and copies the result out, so it outlives the codec.
 * DecodeFile and DecodeBytes both end in Collect, while DecodeHeader stops once the header is
 * known.
 */
#include "codec_output.h"

namespace testsupport {

std::optional<CodecOutput> Collect(CodecImage& codec, RowOrder order) {
    CodecOutput output;
    output.order = order;
    if (!codec.GetBITMAPINFO(&output.info)) return std::nullopt;
    output.bits.resize(codec.GetImgBitsBufSize());
    if (output.bits.empty() || !codec.GetImgBitsBuffer(output.bits.data())) return std::nullopt;
    // The alpha plane has one byte a pixel and no row padding, so a 5 x 3 picture has 15 bytes of
    // it. Its size comes from the header read above.
    if (codec.alphaPlane && output.width() > 0)
        output.alpha.assign(codec.alphaPlane, codec.alphaPlane + static_cast<size_t>(output.width()) * output.height());
    return output;
}

std::optional<CodecOutput> DecodeFile(const std::filesystem::path& path, RowOrder order) {
    auto codec = CreateCodecImage();
    if (!codec || !codec->DecodeImage(path.string().c_str())) return std::nullopt;
    // The order is set before Collect fetches the rows; Collect itself only records it.
    if (order == RowOrder::BottomFirst) codec->SetTopDownBottomUp(1);
    return Collect(*codec, order);
}

std::optional<CodecOutput> DecodeBytes(const std::vector<uint8_t>& bytes, uint32_t type) {
    auto codec = CreateCodecImage();
    if (!codec || !codec->DecodeImage(bytes.data(), static_cast<uint32_t>(bytes.size()), type)) return std::nullopt;
    return Collect(*codec);
}

std::optional<BITMAPINFOHEADER> DecodeHeader(const std::filesystem::path& path) {
    auto codec = CreateCodecImage();
    BITMAPINFO info{};
    if (!codec || !codec->DecodeImageHeader(path.string().c_str()) || !codec->GetBITMAPINFO(&info)) return std::nullopt;
    return info.bmiHeader;
}

}  // namespace testsupport
