/*
 * Builds JPEG 2000 code streams by appending markers and big-endian fields to one growing byte
 * vector. The CodeStream methods put a body together, have MarkerSegment add the marker and
 * length, append the result and return the stream, so a chain of calls reads in stream order.
 * Neither the order nor the values are checked, so callers must keep COD, QCD and the tile-parts
 * consistent themselves; Simple does that for a blank picture.
 */
#include "j2k_stream_builder.h"

namespace testsupport {
namespace {

// `bytes` bytes of `value`, the most significant first.
void Put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
    // Put(out, 0x1234, 2) shifts by 8 and then by 0, giving 0x12, 0x34. Bits above the requested
    // bytes are dropped.
    for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace

std::vector<uint8_t> MarkerSegment(uint16_t marker, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out;
    Put(out, marker, 2);
    // The length counts its own two bytes but not the marker, so a body of 17 bytes is stored as
    // 19.
    Put(out, static_cast<uint32_t>(body.size() + 2), 2);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> CodBody(const CodFields& cod) {
    std::vector<uint8_t> body = {static_cast<uint8_t>(cod.precincts.empty() ? 0 : 1), 0};
    Put(body, cod.layers, 2);
    // Block sides are stored as the exponent minus 2: the default 6, for 64 samples, becomes 4.
    body.insert(body.end(), {0, cod.levels, static_cast<uint8_t>(cod.blockWidth - 2),
                             static_cast<uint8_t>(cod.blockHeight - 2), 0, 1});
    body.insert(body.end(), cod.precincts.begin(), cod.precincts.end());
    return body;
}

CodeStream& CodeStream::Raw(std::initializer_list<uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes);
    return *this;
}

CodeStream& CodeStream::Soc() { return Raw({0xff, 0x4f}); }

CodeStream& CodeStream::Siz(const SizFields& siz) {
    std::vector<uint8_t> body;
    Put(body, 0, 2);
    for (uint32_t field : {siz.width, siz.height, 0u, 0u, siz.tileWidth ? siz.tileWidth : siz.width,
                           siz.tileHeight ? siz.tileHeight : siz.height, 0u, 0u})
        Put(body, field, 4);
    Put(body, siz.components, 2);
    // Three bytes per component: precision minus 1, then the horizontal and vertical steps. With
    // three components and dx = 2 the horizontal steps are 1, 1, 2.
    for (uint16_t c = 0; c < siz.components; ++c)
        body.insert(body.end(), {static_cast<uint8_t>(siz.precision - 1),
                                 static_cast<uint8_t>(c + 1 == siz.components ? siz.dx : 1), 1});
    const auto segment = MarkerSegment(0xff51, body);
    bytes_.insert(bytes_.end(), segment.begin(), segment.end());
    return *this;
}

CodeStream& CodeStream::Cod(const CodFields& cod) {
    const auto segment = MarkerSegment(0xff52, CodBody(cod));
    bytes_.insert(bytes_.end(), segment.begin(), segment.end());
    return *this;
}

CodeStream& CodeStream::Qcd(uint8_t levels) {
    std::vector<uint8_t> body = {0x40};
    // One byte per subband: three for each level and one for the lowest, so 16 for 5 levels.
    // `levels` has to match the COD segment.
    body.insert(body.end(), 3u * levels + 1, 0x48);
    const auto segment = MarkerSegment(0xff5c, body);
    bytes_.insert(bytes_.end(), segment.begin(), segment.end());
    return *this;
}

CodeStream& CodeStream::Segment(uint16_t marker, std::initializer_list<uint8_t> body) {
    const auto segment = MarkerSegment(marker, body);
    bytes_.insert(bytes_.end(), segment.begin(), segment.end());
    return *this;
}

CodeStream& CodeStream::TilePart(uint16_t tile, const std::vector<uint8_t>& header, uint32_t dataBytes) {
    Raw({0xff, 0x90, 0, 10});
    Put(bytes_, tile, 2);
    // The length runs from the SOT marker to the end of the data: 12 bytes of SOT, the header, 2
    // of SOD and the data. Without a header and with 18 data bytes it is 32.
    Put(bytes_, static_cast<uint32_t>(12 + header.size() + 2 + dataBytes), 4);
    Raw({0, 1});
    bytes_.insert(bytes_.end(), header.begin(), header.end());
    Raw({0xff, 0x93});
    bytes_.insert(bytes_.end(), dataBytes, 0);
    return *this;
}

CodeStream& CodeStream::Eoc() { return Raw({0xff, 0xd9}); }

std::vector<uint8_t> CodeStream::Simple(const SizFields& siz, const CodFields& cod) {
    CodeStream stream;
    stream.Soc().Siz(siz).Cod(cod).Qcd(cod.levels);
    const uint32_t tileWidth = siz.tileWidth ? siz.tileWidth : siz.width;
    const uint32_t tileHeight = siz.tileHeight ? siz.tileHeight : siz.height;
    // Rounds up, so a width of 100 with tiles of 64 gives 2 columns. The tile sides must not be
    // zero here.
    const uint32_t tiles = ((siz.width + tileWidth - 1) / tileWidth) * ((siz.height + tileHeight - 1) / tileHeight);
    // One empty packet, a zero byte, per resolution, layer and component.
    const uint32_t packets = (cod.levels + 1u) * cod.layers * siz.components;
    for (uint32_t tile = 0; tile < tiles; ++tile) stream.TilePart(static_cast<uint16_t>(tile), {}, packets);
    return stream.Eoc().bytes();
}

}  // namespace testsupport
