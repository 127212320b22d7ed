#include "jpeg_scan_bound.h"

#include <cstdint>

namespace imgcodec {

bool FirstScanFits(const jpeg_decompress_struct& info) {
    if (info.arith_code || (info.progressive_mode && info.Ss != 0) || !info.src) return true;
    uint64_t blocks = 0;
    for (int i = 0; i < info.comps_in_scan; ++i) {
        const jpeg_component_info* component = info.cur_comp_info[i];
        if (component) blocks += uint64_t{component->width_in_blocks} * component->height_in_blocks;
    }
    return blocks <= uint64_t{info.src->bytes_in_buffer} * 8;
}

}  // namespace imgcodec
