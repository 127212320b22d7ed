// Our libwmf device: the callbacks libwmf's player calls for every drawing
// record, on a cairo canvas, with the fonts and bitmaps they need. A device lives
// for one decode; libwmf reaches it through the API's device data.
#pragma once

#include <libwmf/api.h>

#include <optional>

#include "bitmaps.h"
#include "canvas.h"
#include "fonts.h"

namespace imgcodec::wmf {

struct Device {
    FontBook fonts;
    BitmapStore bitmaps;
    std::optional<Canvas> canvas;  // made once the scan has sized the picture
    bool failed = false;           // a callback ran out of memory
};

// The device-layer hook for wmfAPI_Options::function: fills in the callbacks.
void InstallDevice(wmfAPI* api);
// The font hooks libwmf's lite interface asks its user for.
wmfFontData FontHooks();
// The player's per-record status hook: non-zero stops the play once the area
// budget is spent or a callback failed.
int ShouldStop(void* device, float fraction);

}  // namespace imgcodec::wmf
