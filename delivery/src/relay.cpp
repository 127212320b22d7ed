/*
 * Opens a file, has it drawn into a temporary raster of the caller's size and passes that raster
 * to the relay component. Open must succeed before Read, since Read delivers the document that is
 * open. Any failing step returns 0 before the receiver is called.
 */
#include "delivery/relay.h"

#include "imageio3/imageio3.h"
#include "protocol/loader.h"
#include "protocol/sibling_slots.h"
#include "raster/image_desc.h"
#include "platform/platform.h"

namespace imageio3 {

namespace relay = siblings::relay;

// Goes through the component's own table, as a host would.
int32_t RelayFile(ComponentBase& component, const char* path, const int32_t* size, int32_t value1, int32_t value2,
                  int32_t fill) {
    if (!size) return 0;
    OpenRequest openRequest{};
    openRequest.size = kRequestSize;
    ImageDesc raster{};
    if (!CallSlot<OpenFn>(&component, kSlotOpen, path, &openRequest, int32_t{1}, &raster)) return 0;

    // Only size, stride and bits are replaced; the other fields go on as Open left them.
    raster.width = size[0];
    raster.height = size[1];
    const int64_t stride = DocumentStride(raster.width, 3);
    const int64_t bytes = RasterBytes(stride, raster.height);
    if (bytes <= 0) return 0;
    raster.stride = static_cast<int32_t>(stride);
    // Freed on return, so the receiver's raster pointer is good only during its call.
    const platform::PageBuffer buffer = platform::PageBuffer::Allocate(static_cast<size_t>(bytes));
    if (!buffer) return 0;
    raster.bits = buffer.data();

    ReadRequest readRequest{};
    readRequest.size = kRequestSize;
    readRequest.deliveryMode = fill ? kDeliverFill : kDeliverFit;
    if (!CallSlot<ReadFn>(&component, kSlotRead, &readRequest, int32_t{1}, &raster, static_cast<void*>(nullptr),
                          int32_t{0}))
        return 0;

    const ComponentRef receiver = ComponentRef::Load(relay::kFile);
    if (!receiver) return 0;
    const uint32_t result = receiver.Call<relay::ReceiveRasterFn>(relay::kReceiveRaster, &raster, value1, value2);
    // Only the low byte counts: 0x101 returns 1 and 0x100 returns 0.
    return static_cast<int32_t>(result & 0xFF);
}

}  // namespace imageio3
