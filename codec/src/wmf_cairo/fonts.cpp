#include "fonts.h"

#include <libwmf/defs.h>
#include <libwmf/macro.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string_view>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#define IMGCODEC_LEAK_CHECKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define IMGCODEC_LEAK_CHECKS 1
#endif
#endif

namespace imgcodec::wmf {
namespace {

// fontconfig reads its configuration once per process, the first time it is
// asked, and loses a few hundred bytes doing so: leak checks look away meanwhile.
struct LeakChecksPaused {
#ifdef IMGCODEC_LEAK_CHECKS
    LeakChecksPaused() { __lsan_disable(); }
    ~LeakChecksPaused() { __lsan_enable(); }
#endif
};

bool FontconfigReady() {
    static const bool ready = [] {
        [[maybe_unused]] const LeakChecksPaused paused;
        return FcInit() == FcTrue;
    }();
    return ready;
}

constexpr uint8_t kSymbolCharset = 2;
constexpr uint8_t kFixedPitch = 1;
constexpr size_t kFaceNameBytes = 32;
// Distinct fonts a metafile may ask for; beyond them it gets the first one.
constexpr size_t kMostFaces = 32;
// Metrics are read at this size and scaled down: unhinted, but not at one pixel.
constexpr double kMetricsSize = 1000;
constexpr char kLowerCase[] = "abcdefghijklmnopqrstuvwxyz";
// What laying out and drawing a glyph costs beyond its pixels, in pixels.
constexpr double kGlyphCost = 2048;

// Windows code page 1252 from 0x80 to 0x9F; every other byte is Latin-1.
constexpr std::array<char16_t, 32> kWindows1252{
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD, 0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};

// The URW symbol face maps Latin-1 code points onto its symbols, so symbol text
// goes through unchanged. Control characters draw nothing.
std::string ToUtf8(std::string_view bytes, bool symbol) {
    std::string utf8;
    utf8.reserve(bytes.size() * 2);
    for (const unsigned char byte : bytes) {
        if (byte < 0x20) continue;
        const char16_t c = !symbol && byte >= 0x80 && byte < 0xA0 ? kWindows1252[byte - 0x80] : char16_t{byte};
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else if (c < 0x800) {
            utf8 += static_cast<char>(0xC0 | c >> 6);
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            utf8 += static_cast<char>(0xE0 | c >> 12);
            utf8 += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

constexpr std::array<std::string_view, 11> kUrwFamilies{
    "C059",   "D050000L",   "Nimbus Mono PS", "Nimbus Roman", "Nimbus Sans", "Nimbus Sans Narrow",
    "P052",   "Standard Symbols PS", "URW Bookman", "URW Gothic", "Z003"};

// A font without a face name is matched by its pitch-and-family byte. A named
// one by its name alone: fontconfig's aliases know the common Windows names,
// and the byte is often wrong (whole files call every font Swiss).
struct Generic {
    uint8_t family;  // the FF_ value, high nibble
    const char* name;
};
constexpr std::array<Generic, 5> kGenerics{{
    {0x10, "serif"},
    {0x20, "sans-serif"},
    {0x30, "monospace"},
    {0x40, "cursive"},
    {0x50, "fantasy"},
}};

std::string Wished(const std::string& name, uint8_t pitchAndFamily, bool symbol) {
    if (!name.empty()) return name;
    if (symbol) return "Standard Symbols PS";
    const uint8_t family = (pitchAndFamily & 3) == kFixedPitch ? 0x30 : pitchAndFamily & 0xF0;
    const auto found =
        std::find_if(kGenerics.begin(), kGenerics.end(), [&](const Generic& g) { return g.family == family; });
    return found != kGenerics.end() ? found->name : "serif";
}

bool IsUrw(FcPattern* font) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch || !family) return false;
    const std::string_view name(reinterpret_cast<const char*>(family));
    return std::find(kUrwFamilies.begin(), kUrwFamilies.end(), name) != kUrwFamilies.end();
}

using FontSet = std::unique_ptr<FcFontSet, Releaser<FcFontSet, FcFontSetDestroy>>;

// The URW face fontconfig ranks closest to the wish (its aliases map the common
// Windows names onto the metric-compatible URW families), or, without any URW
// face installed, whatever face it matches.
FcPatternHandle MatchFace(const std::string& family, int weight, bool italic) {
    FcPatternHandle pattern(FcPatternCreate());
    if (!pattern) return nullptr;
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight));
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    if (!FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern)) return nullptr;
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    const FontSet ranked(FcFontSort(nullptr, pattern.get(), FcFalse, nullptr, &result));
    if (!ranked || ranked->nfont == 0) return nullptr;
    FcPattern* chosen = ranked->fonts[0];
    for (int i = 0; i < ranked->nfont; ++i)
        if (IsUrw(ranked->fonts[i])) {
            chosen = ranked->fonts[i];
            break;
        }
    return FcPatternHandle(FcFontRenderPrepare(nullptr, pattern.get(), chosen));
}

FontOptions UnhintedOptions() {
    FontOptions options(cairo_font_options_create());
    cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
    return options;
}

ScaledFont Scaled(cairo_font_face_t* face, const cairo_matrix_t& matrix) {
    cairo_matrix_t identity;
    cairo_matrix_init_identity(&identity);
    const FontOptions options = UnhintedOptions();
    ScaledFont scaled(cairo_scaled_font_create(face, &matrix, &identity, options.get()));
    if (cairo_scaled_font_status(scaled.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
    return scaled;
}

std::string FaceName(const char* name) {
    if (!name) return {};
    const size_t length = strnlen(name, kFaceNameBytes);
    return ToUtf8(std::string_view(name, length), false);
}

void FillQuad(cairo_t* cr, wmfD_Coord a, wmfD_Coord b, wmfD_Coord c, wmfD_Coord d, const Canvas& canvas) {
    const wmfD_Coord corners[] = {a, b, c, d};
    cairo_new_path(cr);
    for (const auto& corner : corners) {
        const Point p = canvas.ToPixel(corner);
        cairo_line_to(cr, p.x, p.y);
    }
    cairo_close_path(cr);
}

bool Nonzero(wmfD_Coord p) { return p.x != 0 || p.y != 0; }

// A font's width is its average character width. libwmf passes it on as a ratio
// to the height, and a width of 0 (the face's own proportions) as a width equal
// to the height: a ratio of 1 keeps the face as it is, any other is stretched by
// the face's own average width.
double WidthScale(const wmfFont& font, double averageWidth) {
    if (font.lfWidth == font.lfHeight || !(averageWidth > 0)) return 1;
    return std::clamp(1 / averageWidth, 0.1, 10.0);
}

// Matching a face costs fontconfig a sort of every installed font: a face once
// matched serves every later metafile in the process, from any thread.
class SharedFaces {
public:
    // A new reference to the face matched for the wish, matched now if it is new.
    FontFace Face(const std::string& wish, int weight, bool italic) {
        const std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& entry : entries_)
            if (entry.wish == wish && entry.weight == weight && entry.italic == italic)
                return FontFace(cairo_font_face_reference(entry.face.get()));
        const FcPatternHandle match = MatchFace(wish, weight, italic);
        if (!match) return nullptr;
        FontFace face(cairo_ft_font_face_create_for_pattern(match.get()));
        if (cairo_font_face_status(face.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
        if (entries_.size() < kMostShared)
            entries_.push_back({wish, weight, italic, FontFace(cairo_font_face_reference(face.get()))});
        return face;
    }

private:
    static constexpr size_t kMostShared = 256;
    struct Entry {
        std::string wish;
        int weight;
        bool italic;
        FontFace face;
    };
    std::mutex mutex_;
    std::vector<Entry> entries_;
};

SharedFaces& Shared() {
    static SharedFaces faces;
    return faces;
}

}  // namespace

const FontBook::Face* FontBook::Match(const std::string& family, int weight, bool italic, bool symbol,
                                      uint8_t pitchAndFamily) {
    for (const auto& face : faces_)
        if (face->family == family && face->weight == weight && face->italic == italic && face->symbol == symbol)
            return face.get();
    if (faces_.size() >= kMostFaces || !FontconfigReady()) return faces_.empty() ? nullptr : faces_.front().get();
    auto face = std::make_unique<Face>();
    face->face = Shared().Face(Wished(family, pitchAndFamily, symbol), weight, italic);
    if (!face->face) return faces_.empty() ? nullptr : faces_.front().get();
    face->family = family;
    face->weight = weight;
    face->italic = italic;
    face->symbol = symbol;
    cairo_matrix_t size;
    cairo_matrix_init_scale(&size, kMetricsSize, kMetricsSize);
    face->metrics = Scaled(face->face.get(), size);
    if (!face->metrics) return faces_.empty() ? nullptr : faces_.front().get();
    cairo_text_extents_t letters;
    cairo_scaled_font_text_extents(face->metrics.get(), kLowerCase, &letters);
    face->averageWidth = letters.x_advance / kMetricsSize / (sizeof kLowerCase - 1);
    faces_.push_back(std::move(face));
    return faces_.back().get();
}

void FontBook::Map(wmfFont& font) {
    const int weight = font.lfWeight >= 1 && font.lfWeight <= 1000 ? font.lfWeight : 400;
    const Face* face = Match(FaceName(font.lfFaceName), weight, font.lfItalic != 0,
                             font.lfCharSet == kSymbolCharset, font.lfPitchAndFamily);
    font.user_data = const_cast<Face*>(face);
}

const FontBook::Face* FontBook::FaceOf(const wmfFont& font) const {
    for (const auto& face : faces_)
        if (face.get() == font.user_data) return face.get();
    return faces_.empty() ? nullptr : faces_.front().get();
}

float FontBook::StringWidth(const wmfFont& font, const char* text) {
    const Face* face = FaceOf(font);
    if (!face || !text) return 0;
    const std::string utf8 = ToUtf8(text, face->symbol);
    cairo_text_extents_t extents;
    cairo_scaled_font_text_extents(face->metrics.get(), utf8.c_str(), &extents);
    const double width = extents.x_advance / kMetricsSize * WidthScale(font, face->averageWidth);
    return std::isfinite(width) ? static_cast<float>(width) : 0;
}

void FontBook::Draw(Canvas& canvas, const wmfDrawText_t& text) {
    const wmfDC& dc = *text.dc;
    const Face* face = FaceOf(*dc.font);
    if (!face || !text.str) return;
    const std::string utf8 = ToUtf8(text.str, face->symbol);
    const double size = text.font_height;
    const double stretch = std::isfinite(text.font_ratio) && text.font_ratio > 0 ? text.font_ratio : 1.0;
    const double ratio = std::clamp(stretch * WidthScale(*dc.font, face->averageWidth), 0.01, 100.0);
    const double sx = canvas.Horizontal(1);
    const double sy = canvas.Vertical(1);
    const double pixels = size * sy;
    if (utf8.empty() || !std::isfinite(pixels) || pixels < 0.1 || !(sx > 0)) return;

    // Glyph space to pixels: the font's size and width, the escapement (libwmf's
    // angle, clockwise on the page), then the page's scale.
    cairo_matrix_t matrix, turn, page;
    cairo_matrix_init_scale(&matrix, size * ratio, size);
    cairo_matrix_init_rotate(&turn, -WMF_TEXT_ANGLE(dc.font));
    cairo_matrix_multiply(&matrix, &matrix, &turn);
    cairo_matrix_init_scale(&page, sx, sy);
    cairo_matrix_multiply(&matrix, &matrix, &page);
    const ScaledFont scaled = Scaled(face->face.get(), matrix);
    if (!scaled) return;

    const Point origin = canvas.ToPixel(text.pt);
    cairo_glyph_t* glyphs = nullptr;
    int count = 0;
    if (cairo_scaled_font_text_to_glyphs(scaled.get(), origin.x, origin.y, utf8.data(), static_cast<int>(utf8.size()),
                                         &glyphs, &count, nullptr, nullptr, nullptr) != CAIRO_STATUS_SUCCESS)
        return;
    std::unique_ptr<cairo_glyph_t, Releaser<cairo_glyph_t, cairo_glyph_free>> owned(glyphs);
    cairo_text_extents_t ink;
    cairo_scaled_font_glyph_extents(scaled.get(), glyphs, count, &ink);
    const double area = canvas.PageArea(origin.x + ink.x_bearing, origin.y + ink.y_bearing,
                                        origin.x + ink.x_bearing + ink.width, origin.y + ink.y_bearing + ink.height);
    if (!canvas.Afford(std::min(area, count * pixels * pixels * ratio) + count * kGlyphCost)) return;

    cairo_t* cr = canvas.cr();
    SavedState saved(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    const wmfRGB back = dc.bgcolor;
    const bool boxed = Nonzero(text.TL) || Nonzero(text.BR);
    // libwmf draws spaced strings a character at a time and clears the surround
    // after the first: the box and the background are painted with the first only.
    const bool first = Nonzero(text.bbox.TL) || Nonzero(text.bbox.BR);
    if (first && boxed && (text.flags & ETO_OPAQUE)) {
        FillQuad(cr, text.TL, {text.BR.x, text.TL.y}, text.BR, {text.TL.x, text.BR.y}, canvas);
        cairo_set_source_rgb(cr, back.r / 255.0, back.g / 255.0, back.b / 255.0);
        cairo_fill(cr);
    }
    if (boxed && (text.flags & ETO_CLIPPED)) {
        FillQuad(cr, text.TL, {text.BR.x, text.TL.y}, text.BR, {text.TL.x, text.BR.y}, canvas);
        cairo_clip(cr);
    }
    if (first && WMF_DC_OPAQUE(&dc)) {
        FillQuad(cr, text.bbox.TL, text.bbox.TR, text.bbox.BR, text.bbox.BL, canvas);
        cairo_set_source_rgb(cr, back.r / 255.0, back.g / 255.0, back.b / 255.0);
        cairo_fill(cr);
    }
    const wmfRGB ink_colour = dc.textcolor;
    cairo_set_source_rgb(cr, ink_colour.r / 255.0, ink_colour.g / 255.0, ink_colour.b / 255.0);
    cairo_set_scaled_font(cr, scaled.get());
    cairo_show_glyphs(cr, glyphs, count);

    // Underline and strike-out as bars in glyph space along the string's advance.
    if (!WMF_TEXT_UNDERLINE(dc.font) && !WMF_TEXT_STRIKEOUT(dc.font)) return;
    cairo_text_extents_t advance;
    cairo_scaled_font_text_extents(face->metrics.get(), utf8.c_str(), &advance);
    const double length = advance.x_advance / kMetricsSize;
    cairo_translate(cr, origin.x, origin.y);
    cairo_transform(cr, &matrix);
    if (WMF_TEXT_UNDERLINE(dc.font)) cairo_rectangle(cr, 0, 0.08, length, 0.05);
    if (WMF_TEXT_STRIKEOUT(dc.font)) cairo_rectangle(cr, 0, -0.3, length, 0.05);
    cairo_fill(cr);
}

}  // namespace imgcodec::wmf
