// The component's in-memory encode and decode, called through its table as a
// host calls them.
#pragma once

#include <cstdint>

#include "imageio3/imageio3.h"

namespace writingtest {

// EncodeToMemoryFn and kSlotEncodeToMemory must describe the same table entry, because the slot is
// called through that function type. The result comes back through buffer and length.
inline int32_t EncodeToMemory(imageio3::ComponentBase* component, uint8_t** buffer, int32_t* length, int32_t type,
                              const imageio3::ImageDesc* raster, int32_t quality) {
    return imageio3::CallSlot<imageio3::EncodeToMemoryFn>(component, imageio3::kSlotEncodeToMemory, buffer, length,
                                                          type, raster, quality);
}

// Here type is unsigned while EncodeToMemory takes it signed, so a round trip with one type value
// casts it for one of the two calls.
inline int32_t DecodeFromMemory(imageio3::ComponentBase* component, const uint8_t* data, uint32_t length,
                                uint32_t type, imageio3::ImageDesc** result) {
    return imageio3::CallSlot<imageio3::DecodeFromMemoryFn>(component, imageio3::kSlotDecodeFromMemory, data,
                                                            length, type, result);
}

}  // namespace writingtest
