// Small JPEG 2000 code streams made in the tests, marker by marker: each marker
// segment gets its length, every field is big-endian.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace testsupport {

struct SizFields {
    uint32_t width;
    uint32_t height;
    uint16_t components = 1;
    uint32_t tileWidth = 0;  // 0: one tile, the image
    uint32_t tileHeight = 0;
    uint8_t precision = 8;
    uint8_t dx = 1;  // of the last component
};

struct CodFields {
    uint8_t levels = 5;
    uint16_t layers = 1;
    uint8_t blockWidth = 6;  // exponents of two
    uint8_t blockHeight = 6;
    std::vector<uint8_t> precincts = {};  // PPx | PPy << 4 per resolution; none: the largest
};

class CodeStream {
public:
    CodeStream& Soc();
    CodeStream& Siz(const SizFields& siz);
    CodeStream& Cod(const CodFields& cod);
    CodeStream& Qcd(uint8_t levels = 5);
    CodeStream& Segment(uint16_t marker, std::initializer_list<uint8_t> body);
    // SOT with its length, the header's marker segments, SOD and `dataBytes` zeros.
    CodeStream& TilePart(uint16_t tile, const std::vector<uint8_t>& header = {}, uint32_t dataBytes = 1);
    CodeStream& Eoc();
    // SOC, SIZ, COD and QCD with a tile-part of empty packets per tile, then EOC:
    // a blank picture OpenJPEG decodes (with COD's default precincts).
    static std::vector<uint8_t> Simple(const SizFields& siz, const CodFields& cod = {});

    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    CodeStream& Raw(std::initializer_list<uint8_t> bytes);
    std::vector<uint8_t> bytes_;
};

// A marker segment on its own, for a tile-part header.
std::vector<uint8_t> MarkerSegment(uint16_t marker, const std::vector<uint8_t>& body);
std::vector<uint8_t> CodBody(const CodFields& cod);

}  // namespace testsupport
