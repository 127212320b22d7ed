#include "wmf_cost.h"

#include <algorithm>
#include <array>

#include "le_read.h"

namespace imgcodec {
namespace {

// In units of about a nanosecond of the player's time, measured on libwmf 0.2.12:
// the budget is about half a second.
constexpr double kBudget = 5e8;
constexpr double kRecord = 100;
constexpr double kColourSearch = 0.7;   // per colour already seen, scan and play
constexpr double kClipCombine = 4;      // per clip record before, for each clip record
constexpr double kClipCopy = 100;       // per clip record before, for each DC saved

// Records that hand libwmf a colour, and the word at which it starts.
struct ColourRecord {
    uint16_t function;
    size_t word;
};
constexpr std::array<ColourRecord, 7> kColourRecords{{
    {0x02FA, 3},  // CREATEPENINDIRECT
    {0x02FC, 1},  // CREATEBRUSHINDIRECT
    {0x0209, 0},  // SETTEXTCOLOR
    {0x0201, 0},  // SETBKCOLOR
    {0x041F, 0},  // SETPIXEL
    {0x0419, 0},  // FLOODFILL
    {0x0548, 1},  // EXTFLOODFILL
}};

constexpr std::array<uint16_t, 4> kClipRecords{
    0x0415,  // EXCLUDECLIPRECT
    0x0416,  // INTERSECTCLIPRECT
    0x012C,  // SELECTCLIPREGION
    0x0220,  // OFFSETCLIPRGN
};
constexpr uint16_t kSaveDc = 0x001E;

}  // namespace

bool PlayCost::Add(uint16_t function, const uint8_t* params, size_t words) {
    spent_ += kRecord;
    const auto colour = std::find_if(kColourRecords.begin(), kColourRecords.end(),
                                     [function](const ColourRecord& r) { return r.function == function; });
    if (colour != kColourRecords.end()) {
        spent_ += kColourSearch * static_cast<double>(colours_.size());
        // A record too short to hold its colour is counted as a new one.
        colours_.insert(colour->word + 2 <= words ? ReadLe32(params + 2 * colour->word) : 0x1000000u + colours_.size());
    }
    if (std::find(kClipRecords.begin(), kClipRecords.end(), function) != kClipRecords.end())
        spent_ += kClipCombine * static_cast<double>(clipRecords_++);
    if (function == kSaveDc) spent_ += kClipCopy * static_cast<double>(clipRecords_);
    return spent_ <= kBudget;
}

}  // namespace imgcodec
