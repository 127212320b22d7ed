// What playing a metafile's records costs the player, estimated record by record
// as the decoder walks them, so that the records past a fixed budget are never
// played: every record costs something, a colour costs a search of the colours
// seen before it (libwmf keeps them in a list), and clipping and saving the DC
// cost a pass over a clip region that each clip record may have split further.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>

namespace imgcodec {

class PlayCost {
public:
    // False once the record at `params` (its `words` 16-bit parameters) exceeds the budget.
    bool Add(uint16_t function, const uint8_t* params, size_t words);

private:
    double spent_ = 0;
    std::unordered_set<uint32_t> colours_;
    uint64_t clipRecords_ = 0;
};

}  // namespace imgcodec
