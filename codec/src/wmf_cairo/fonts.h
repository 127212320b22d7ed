// Metafile fonts through fontconfig and cairo's FreeType backend, restricted to
// the URW families: libwmf asks the book to map each font it creates and to
// measure strings for alignment, and the device draws text with the same faces,
// so what is measured is what is drawn.
#pragma once

#include <libwmf/ipa.h>

#include <memory>
#include <string>
#include <vector>

#include "canvas.h"

namespace imgcodec::wmf {

class FontBook {
public:
    void Map(wmfFont& font);
    // The string's advance at a size of one point, in points.
    float StringWidth(const wmfFont& font, const char* text);
    void Draw(Canvas& canvas, const wmfDrawText_t& text);

private:
    struct Face {
        std::string family;
        int weight = 0;
        bool italic = false;
        bool symbol = false;
        FontFace face;
        ScaledFont metrics;  // at 1 unit, unhinted
        double averageWidth = 0;  // of the lower-case letters, in ems
    };
    const Face* Match(const std::string& family, int weight, bool italic, bool symbol, uint8_t pitchAndFamily);
    // The face libwmf was given for `font`; a font whose slot libwmf reused for
    // another object carries no face of ours and gets the first one.
    const Face* FaceOf(const wmfFont& font) const;

    std::vector<std::unique_ptr<Face>> faces_;
};

}  // namespace imgcodec::wmf
