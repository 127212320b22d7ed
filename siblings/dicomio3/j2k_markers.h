// The marker segments of a JPEG 2000 code stream, read before OpenJPEG sees it:
// the image and tile grid (SIZ), each component's coding style (COD, COC) as the
// main header and every tile-part header leave it, and where each tile-part lies.
// The walk follows the tile-parts as OpenJPEG follows them, by their lengths,
// and refuses what it cannot follow, so that no tile OpenJPEG decodes goes unseen.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace dicomio3 {

inline constexpr uint32_t kJ2kMaxResolutions = 33;

// One component's coding style; sizes are exponents of two.
struct J2kCoding {
    uint32_t levels = 0;  // decomposition levels: one resolution more
    uint32_t blockWidth = 0;
    uint32_t blockHeight = 0;
    std::array<uint8_t, kJ2kMaxResolutions> precinctWidth{};
    std::array<uint8_t, kJ2kMaxResolutions> precinctHeight{};
};

struct J2kTileCoding {
    uint32_t layers = 0;
    uint32_t progressionChanges = 0;  // POC entries
    bool packetMarkers = false;       // SOP and EPH may stand among the packets
    std::vector<J2kCoding> components;
};

struct J2kSizComponent {
    uint32_t precision;
    bool isSigned;
    uint32_t dx;
    uint32_t dy;
};

// A rectangle on the reference grid: x0 <= x < x1, y0 <= y < y1.
struct J2kRect {
    uint64_t x0, y0, x1, y1;
};

struct J2kSize {
    J2kRect image;
    uint64_t tileX0, tileY0, tileWidth, tileHeight;
    std::vector<J2kSizComponent> components;

    uint64_t TilesAcross() const;
    uint64_t TilesDown() const;
    uint64_t Tiles() const { return TilesAcross() * TilesDown(); }
    J2kRect Tile(uint64_t index) const;  // clipped to the image
};

// SOC, then SIZ. False, with the reason, when the stream does not start so or
// SIZ describes no image or tile grid.
bool ReadJ2kSize(std::span<const uint8_t> stream, J2kSize& size, std::string& reason);

// Called for each tile-part, in stream order, with its tile's coding style as
// its tile-part header leaves it.
using J2kTilePartVisitor = std::function<void(uint64_t tile, const J2kTileCoding& coding)>;

// Walks the main header and every tile-part after ReadJ2kSize succeeded on the
// same stream. False, with the reason, at a marker segment it cannot read, a
// tile-part that does not lie where the one before ends, extension markers
// (multiple component transforms) that these transfer syntaxes do not carry, or
// a marker code among a tile-part's packets, where every coder stuffs its bits
// so that none appears (but SOP and EPH where COD allows them): OpenJPEG's
// block decoders assert that none does.
bool WalkJ2kTileParts(std::span<const uint8_t> stream, const J2kSize& size, const J2kTilePartVisitor& visit,
                      std::string& reason);

}  // namespace dicomio3
