// The bitmaps a metafile's records carry: decoded by the codec's own DIB reader
// into cairo images that the device owns, lent to libwmf as opaque handles.
// libwmf does not always hand them back (a play cut short keeps its brushes),
// so the store frees whatever is left when it goes.
#pragma once

#include <libwmf/ipa.h>

#include <memory>
#include <unordered_map>

#include "canvas.h"

namespace imgcodec::wmf {

class BitmapStore {
public:
    void Read(wmfBMP_Read_t& read);
    void Free(wmfBMP& bmp);
    // The image behind a handle this store gave out, or null for any other value.
    cairo_surface_t* Find(const wmfBMP& bmp) const;
    void Draw(Canvas& canvas, const wmfBMP_Draw_t& draw) const;

private:
    struct Bitmap {
        Surface surface;
        size_t bytes = 0;
    };
    std::unordered_map<const void*, std::unique_ptr<Bitmap>> bitmaps_;  // by the handle lent out
    size_t liveBytes_ = 0;
};

}  // namespace imgcodec::wmf
