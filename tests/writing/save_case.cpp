/*
 * Turns one resolution case into a save call and returns that call's result unchanged. The case's
 * entry picks the route, a DIB in memory or a raster with a save request. The caller passes the
 * services, so the same cases can run on different codecs.
 */
#include "save_case.h"

#include "dib_block.h"
#include "test_raster.h"
#include "test_support.h"
#include "interchange/dib.h"
#include "interchange/save_file.h"

namespace writingtest {

int32_t SaveCase(const imageio3::Services& services, const ResolutionCase& c, const std::string& path) {
    if (c.entry == Entry::DibToFile) {
        DibBytes dib;
        // Three 24-bit pixels take 9 bytes, padded to a 12-byte DIB row.
        dib.InfoHeader(kCaseWidth, kCaseHeight, 24).Fill(12 * kCaseHeight, 0x40);
        testsupport::DibMemory holder(dib.bytes());
        return imageio3::DibToFile(services, path.c_str(), holder.handle(), static_cast<int32_t>(c.xNum),
                                   static_cast<int32_t>(c.yNum));
    }
    TestRaster raster(kCaseWidth, kCaseHeight);
    imageio3::SaveRequest request{};
    request.xResolutionNumerator = static_cast<uint32_t>(c.xNum);
    request.xResolutionDenominator = static_cast<uint32_t>(c.xDen);
    request.yResolutionNumerator = static_cast<uint32_t>(c.yNum);
    request.yResolutionDenominator = static_cast<uint32_t>(c.yDen);
    request.quality = 90;
    return imageio3::SaveFile(services, path.c_str(), &raster.desc, 1, &request);
}

}  // namespace writingtest
