// Metafiles drawn record by record for the renderer's tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fixtures.h"

namespace containertest {

inline constexpr uint16_t kSetWindowOrg = 0x020B;
inline constexpr uint16_t kSetWindowExt = 0x020C;
inline constexpr uint16_t kCreatePen = 0x02FA;
inline constexpr uint16_t kCreateBrush = 0x02FC;
inline constexpr uint16_t kCreateFont = 0x02FB;
inline constexpr uint16_t kSelectObject = 0x012D;
inline constexpr uint16_t kSetTextColour = 0x0209;
inline constexpr uint16_t kSetBackgroundMode = 0x0102;
// Parameters are stored in the reverse of GDI's argument order: a rectangle is given as bottom,
// right, top, left, and a point as y, x.
inline constexpr uint16_t kRectangle = 0x041B;
inline constexpr uint16_t kEllipse = 0x0418;
inline constexpr uint16_t kPolyline = 0x0325;
inline constexpr uint16_t kTextOut = 0x0521;
inline constexpr uint16_t kIntersectClipRect = 0x0416;
inline constexpr uint16_t kSaveDc = 0x001E;
inline constexpr uint16_t kRestoreDc = 0x0127;

// This one serves as pen style and as brush style. The null styles differ, 5 for a pen and 1 for a
// brush, and cannot be swapped.
inline constexpr uint16_t kSolid = 0;
inline constexpr uint16_t kNullPen = 5;
inline constexpr uint16_t kNullBrush = 1;

struct Colour {
    uint8_t r, g, b;
    // A colour is stored as 0x00BBGGRR, low word first: r 1, g 2, b 3 gives 0x0201 and then
    // 0x0003.
    uint16_t Low() const { return static_cast<uint16_t>(r | g << 8); }
    uint16_t High() const { return b; }
    BgrPixel Bgr() const { return {b, g, r}; }
};
inline constexpr Colour kWhite{255, 255, 255};
inline constexpr Colour kBlack{0, 0, 0};
inline constexpr Colour kRed{255, 0, 0};
inline constexpr Colour kBlue{0, 0, 255};

// Each object goes to the next free slot and stays selected until another of its
// kind is; sixteen slots are plenty.
class Drawing {
public:
    // A white page `extent` units square, drawn without an outline.
    explicit Drawing(uint16_t extent) {
        // The pen and brush made below take slots 0 and 1, which leaves fourteen for a test. They
        // stay selected, so a shape drawn before another Pen call has no outline.
        metafile_.Slots(16).Record(kSetWindowOrg, {0, 0}).Record(kSetWindowExt, {extent, extent});
        Pen(kNullPen, 0, kBlack).Brush(kSolid, kWhite).Record(kRectangle, {extent, extent, 0, 0});
    }
    Drawing& Pen(uint16_t style, uint16_t width, Colour c) {
        return Record(kCreatePen, {style, width, 0, c.Low(), c.High()}).Select();
    }
    Drawing& Brush(uint16_t style, Colour c) { return Record(kCreateBrush, {style, c.Low(), c.High(), 0}).Select(); }
    // A font `height` units high (negative: the em), with the face name packed after the fixed fields.
    Drawing& Font(int16_t height, const std::string& face) {
        // Nine fixed words, 400 being the weight, then sixteen for the face. A height of -480 is
        // stored as 0xFE20. Keep the face under 32 bytes so that a zero ends it.
        std::vector<uint16_t> words = {static_cast<uint16_t>(height), 0, 0, 0, 400, 0, 0, 0, 0};
        std::string name = face;
        name.resize(32, '\0');
        for (size_t i = 0; i < name.size(); i += 2) {
            const auto low = static_cast<uint8_t>(name[i]);
            const auto high = static_cast<uint8_t>(name[i + 1]);
            words.push_back(static_cast<uint16_t>(low | high << 8));
        }
        return Record(kCreateFont, words).Select();
    }
    Drawing& Text(uint16_t x, uint16_t y, const std::string& text) {
        // "Text" becomes 4, 0x6554, 0x7478, y, x. An odd last character is paired with a zero byte
        // that the count leaves out.
        std::vector<uint16_t> words = {static_cast<uint16_t>(text.size())};
        for (size_t i = 0; i < text.size(); i += 2)
            words.push_back(static_cast<uint16_t>(text[i] | (i + 1 < text.size() ? text[i + 1] : 0) << 8));
        words.insert(words.end(), {y, x});
        return Record(kTextOut, words);
    }
    // Create objects with Pen, Brush or Font instead: a create record passed in here directly
    // takes a slot that next_ does not count, and later selections would then name the wrong
    // object.
    Drawing& Record(uint16_t function, const std::vector<uint16_t>& parameters) {
        metafile_.Record(function, parameters);
        return *this;
    }
    Bytes Placeable(uint16_t extent, uint16_t unitsPerInch) const { return metafile_.Placeable(extent, unitsPerInch); }

private:
    Drawing& Select() {
        metafile_.Record(kSelectObject, {next_++});
        return *this;
    }
    Metafile metafile_;
    uint16_t next_ = 0;
};

}  // namespace containertest
