/*
 * Adds up the blocks of the components in the current scan and compares them with the bytes left
 * in the source buffer.
 */
#include "jpeg_scan_bound.h"

#include <cstdint>

#include "raster/entropy_floor.h"

namespace imgcodec {

bool FirstScanFits(const jpeg_decompress_struct& info) {
    // A nonzero Ss marks a progressive AC scan. Without a source there is no byte count to
    // compare.
    if (info.arith_code || (info.progressive_mode && info.Ss != 0) || !info.src) return true;
    const imageio3::Sampling largest{static_cast<uint32_t>(info.max_h_samp_factor),
                                     static_cast<uint32_t>(info.max_v_samp_factor)};
    uint64_t blocks = 0;
    // Components coded in later scans are left out, since their bytes need not follow here.
    for (int i = 0; i < info.comps_in_scan; ++i) {
        const jpeg_component_info* component = info.cur_comp_info[i];
        if (!component) continue;
        const imageio3::Sampling sampling{static_cast<uint32_t>(component->h_samp_factor),
                                          static_cast<uint32_t>(component->v_samp_factor)};
        blocks += imageio3::ComponentUnits(info.image_width, info.image_height, sampling, largest, DCTSIZE);
    }
    return imageio3::EntropyBytesCanHold(blocks, info.src->bytes_in_buffer);
}

}  // namespace imgcodec
