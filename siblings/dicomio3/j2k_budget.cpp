/*
 * Judges from the headers alone whether decoding a frame is worth its memory, and words the reason
 * if not. J2kFrameRefusal compares the declared picture with the expected one, then walks the
 * tile-parts, tallying per tile what TileDecodeCost reports. The totals are held against the
 * stream's length and against J2kDecodeBudget. The cheap checks come first because the later ones
 * allocate and loop in proportion to the tile count. An empty string means acceptance.
 */
#include "j2k_budget.h"

#include <algorithm>
#include <vector>

#include "j2k_decode_cost.h"
#include "j2k_markers.h"

namespace dicomio3 {
namespace {

constexpr uint64_t kBudgetFactor = 16;
constexpr uint64_t kBudgetAllowance = uint64_t{32} << 20;
constexpr uint64_t kSmallestTilePart = 14;  // SOT and SOD
constexpr uint64_t kSmallestPacket = 1;     // an empty packet's header
// OpenJPEG's copies of the stream: the tiles' data, packed packet headers, and
// the code-block data it gathers.
constexpr uint64_t kStreamCopies = 3;
constexpr uint64_t kSampleBytes = 4;

std::vector<J2kComponentShape> ShapesOf(const J2kSize& size) {
    std::vector<J2kComponentShape> shapes;
    for (const J2kSizComponent& c : size.components) {
        // Counts the multiples of step from start up to but excluding end, as the difference of
        // two rounded-up divisions. With start 1, end 10 and step 2 that is 5 - 1 = 4, for
        // positions 2, 4, 6 and 8. The step must not be 0.
        const auto span = [](uint64_t start, uint64_t end, uint64_t step) {
            return static_cast<uint32_t>((end + step - 1) / step - (start + step - 1) / step);
        };
        shapes.push_back({span(size.image.x0, size.image.x1, c.dx), span(size.image.y0, size.image.y1, c.dy), c.dx,
                          c.dy, c.precision, c.isSigned});
    }
    return shapes;
}

// Rounds up, so a need one byte over 32 MiB reads as 33 MiB and not as the limit itself.
std::string Mebibytes(uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20) + " MiB"; }

// Per tile, the most that any of its tile-part headers made it cost.
struct TileTally {
    uint64_t packets = 0;
    uint64_t structures = 0;
};

}  // namespace

// A 512 × 512 picture with one component of two bytes takes 512 KiB, so its budget is 8 MiB plus
// 32 MiB, or 40 MiB. The saturating steps keep a huge product at the top of the range instead of
// wrapping to a small budget.
uint64_t J2kDecodeBudget(const J2kGeometry& expected) {
    const uint64_t picture = uint64_t{expected.width} * expected.height * expected.components * expected.bytesPerSample;
    return SaturatingAdd(SaturatingMultiply(picture, kBudgetFactor), kBudgetAllowance);
}

std::string J2kFrameRefusal(const J2kFrameLayout& frame, const J2kGeometry& expected) {
    const std::span<const uint8_t> stream = frame.codeStream;
    J2kSize size;
    std::string reason;
    if (!ReadJ2kSize(stream, size, reason)) return reason;
    if (reason = ShapeMismatch(ShapesOf(size), expected); !reason.empty()) return reason;
    const uint64_t bytes = stream.size();
    // Must precede the tiles vector below, whose size comes from the header: it ties the number of
    // entries to bytes really present. For example, 100 tiles need at least 1400 bytes.
    if (size.Tiles() * kSmallestTilePart > bytes)
        return "the code stream's " + std::to_string(size.Tiles()) + " tiles take more than its " +
               std::to_string(bytes) + " bytes";

    std::vector<TileTally> tiles(size.Tiles());
    uint64_t mostWorking = 0;
    // One tile may be reported several times, so its maxima are kept instead of a sum, which would
    // count it repeatedly. Working memory is kept as a single maximum over all tiles, while
    // packets and structures are added up per tile afterwards.
    const auto tally = [&](uint64_t tile, const J2kTileCoding& coding) {
        const J2kTileCost cost = TileDecodeCost(size, tile, coding);
        tiles[tile].packets = std::max(tiles[tile].packets, cost.packets);
        tiles[tile].structures = std::max(tiles[tile].structures, cost.structures);
        mostWorking = std::max(mostWorking, cost.working);
    };
    if (!WalkJ2kTileParts(stream, size, tally, reason)) return reason;

    uint64_t packets = 0;
    uint64_t need = SaturatingAdd(TileHeadersCost(size), ImageCost(size));
    for (const TileTally& tile : tiles) {
        packets = SaturatingAdd(packets, tile.packets);
        need = SaturatingAdd(need, tile.structures);
    }
    if (SaturatingMultiply(packets, kSmallestPacket) > bytes)
        return "the code stream's " + std::to_string(packets) + " packets take more than its " +
               std::to_string(bytes) + " bytes";
    // Dividing first gives one component's share of the image in whole samples; that share, at
    // four bytes a sample, is then charged once per palette column. Without a palette the term is
    // 0.
    const uint64_t palette =
        SaturatingMultiply(ImageCost(size) / (size.components.size() * kSampleBytes) * kSampleBytes,
                           frame.paletteColumns);
    need = SaturatingAdd(SaturatingAdd(need, mostWorking), SaturatingAdd(palette, bytes * kStreamCopies));
    const uint64_t budget = J2kDecodeBudget(expected);
    if (need > budget)
        return "decoding the code stream would take " + Mebibytes(need) + ", more than the " + Mebibytes(budget) +
               " its picture allows";
    return {};
}

}  // namespace dicomio3
