// A component with a graphic document open whose pixels come from the grafdoc3
// double (PatternByte over width x height), the resampler double at hand and a
// scripted codec for EXIF reads.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "component/image_io.h"
#include "protocol/sibling_slots.h"
#include "double_module.h"
#include "scripted_codec.h"
#include "test_support.h"

namespace deliverytest {

class ReadFixture : public testing::Test {
protected:
    static constexpr int32_t kWidth = 5;   // odd: one fill byte per document row
    static constexpr int32_t kHeight = 3;
    static constexpr int32_t kStride = 16;

    ReadFixture() {
        graphic_.control().width = kWidth;
        graphic_.control().height = kHeight;
        testsupport::WriteFile(path_, {1, 2, 3});
        io_ = std::make_unique<imageio3::ImageIO>(nullptr, testsupport::ScriptedServices(script_));
    }

    int32_t OpenPicture() {
        imageio3::OpenRequest request{};
        request.size = sizeof request;
        imageio3::ImageDesc header{};
        return io_->Open(path_.string().c_str(), &request, 1, &header);
    }

    int32_t ReadWith(uint8_t deliveryMode, uint8_t exifMode, imageio3::ImageDesc* raster, void* auxiliary) {
        imageio3::ReadRequest request{};
        request.size = sizeof request;
        request.deliveryMode = deliveryMode;
        request.exifMode = exifMode;
        return imageio3::CallSlot<imageio3::ReadFn>(io_.get(), imageio3::kSlotRead, &request, int32_t{1}, raster,
                                                    auxiliary, int32_t{0});
    }

    // Pixel-pass calls the graphic double received: one per full load.
    size_t Loads() const {
        size_t loads = 0;
        for (const auto& call : graphic_.CallsOf(imageio3::siblings::graphic::kReadGraphic)) loads += !call.observed[0];
        return loads;
    }

    testsupport::TempDir folder_;
    std::filesystem::path path_ = folder_ / "picture.qgf";
    testsupport::ScopedSearchPath search_{testsupport::DoublesDir()};
    testsupport::DoubleModule graphic_{imageio3::siblings::graphic::kFile};
    testsupport::DoubleModule resampler_{imageio3::siblings::resample::kFile};
    testsupport::CodecScript script_;
    std::unique_ptr<imageio3::ImageIO> io_;
};

}  // namespace deliverytest
