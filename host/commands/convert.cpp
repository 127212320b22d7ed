#include <charconv>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>
#include <vector>

#include "commands.h"

namespace host {

extern const char kConvertUsage[] = "convert IN OUT [--fit WxH | --fill WxH] [--dpi N] [--quality Q] [--alpha]";
extern const char kConvertHelp[] =
    "      Reads IN through the module and writes it to OUT as JPEG, BMP, TIFF or DICOM,\n"
    "      chosen by OUT's extension (jpg, jpeg, bmp, tif, dcm). --fit and --fill resample\n"
    "      the picture into a WxH raster, whole on white or cropped to cover it. --dpi sets\n"
    "      the print resolution (default 300), --quality the JPEG quality 1-100 (default\n"
    "      90). --alpha lays a picture with an alpha channel on white instead of dropping\n"
    "      the channel. IN that cannot be read or OUT that cannot be written makes the\n"
    "      exit status 1; a usage error gives 2.";

namespace {

using imageio3::DocumentStride;
using imageio3::ImageDesc;

struct Size {
    int32_t width = 0;
    int32_t height = 0;
};

struct ConvertOptions {
    const char* in = nullptr;
    const char* out = nullptr;
    std::optional<Size> target;
    uint8_t targetMode = imageio3::kDeliverFit;
    uint32_t dpi = 300;
    uint8_t quality = 90;
    bool alpha = false;
};

template <typename T>
bool ParseNumber(std::string_view text, T& value, T lowest, T highest) {
    T parsed{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || parsed < lowest || parsed > highest)
        return false;
    value = parsed;
    return true;
}

bool ParseSize(std::string_view text, Size& size) {
    const auto x = text.find('x');
    return x != std::string_view::npos && ParseNumber(text.substr(0, x), size.width, 1, 65535) &&
           ParseNumber(text.substr(x + 1), size.height, 1, 65535);
}

using OptionParser = bool (*)(ConvertOptions&, const char* value);

struct OptionEntry {
    const char* name;
    bool takesValue;
    OptionParser parse;
};

bool SetTarget(ConvertOptions& o, const char* value, uint8_t mode) {
    Size size;
    if (o.target || !ParseSize(value, size)) return false;
    o.target = size;
    o.targetMode = mode;
    return true;
}

constexpr OptionEntry kOptions[] = {
    {"--fit", true, [](ConvertOptions& o, const char* v) { return SetTarget(o, v, imageio3::kDeliverFit); }},
    {"--fill", true, [](ConvertOptions& o, const char* v) { return SetTarget(o, v, imageio3::kDeliverFill); }},
    {"--dpi", true, [](ConvertOptions& o, const char* v) { return ParseNumber<uint32_t>(v, o.dpi, 1, 100000); }},
    {"--quality", true,
     [](ConvertOptions& o, const char* v) { return ParseNumber<uint8_t>(v, o.quality, 1, 100); }},
    {"--alpha", false,
     [](ConvertOptions& o, const char*) {
         o.alpha = true;
         return true;
     }},
};

std::optional<ConvertOptions> ParseArgs(std::span<char* const> args) {
    ConvertOptions options;
    std::vector<const char*> files;
    for (size_t i = 0; i < args.size(); ++i) {
        const OptionEntry* option = nullptr;
        for (const auto& entry : kOptions)
            if (std::strcmp(args[i], entry.name) == 0) option = &entry;
        if (!option) {
            files.push_back(args[i]);
            continue;
        }
        const char* value = option->takesValue && i + 1 < args.size() ? args[++i] : nullptr;
        if ((option->takesValue && !value) || !option->parse(options, value)) {
            std::fprintf(stderr, "imageio convert: bad or repeated %s\n", option->name);
            return std::nullopt;
        }
    }
    if (files.size() != 2 || (options.alpha && options.target)) {
        std::fprintf(stderr, "usage: imageio %s\n", kConvertUsage);
        return std::nullopt;
    }
    options.in = files[0];
    options.out = files[1];
    return options;
}

// A host-owned 24-bit raster in document layout.
struct HostRaster {
    HostRaster(int32_t width, int32_t height)
        : bytes(static_cast<size_t>(DocumentStride(width, 3)) * static_cast<size_t>(height), 0xFF) {
        desc.width = width;
        desc.height = height;
        desc.stride = static_cast<int32_t>(DocumentStride(width, 3));
        desc.planes = 1;
        desc.bitsPerPixel = 24;
        desc.bits = bytes.data();
    }
    std::vector<uint8_t> bytes;
    ImageDesc desc{};
};

// The alpha plane of an adaptation read: opaque unless the picture says otherwise.
struct AlphaPlane {
    explicit AlphaPlane(const ImageDesc& raster)
        : bytes(static_cast<size_t>(raster.width) * static_cast<size_t>(raster.height), 0xFF) {
        desc.width = raster.width;
        desc.height = raster.height;
        desc.stride = raster.width;
        desc.planes = 1;
        desc.bitsPerPixel = 8;
        desc.bits = bytes.data();
    }
    // Lays the raster's pixels on white by their alpha.
    void Flatten(ImageDesc& raster) const {
        for (int32_t y = 0; y < raster.height; ++y)
            for (int32_t x = 0; x < raster.width; ++x) {
                const unsigned a = bytes[static_cast<size_t>(y) * static_cast<size_t>(desc.stride) + static_cast<size_t>(x)];
                uint8_t* pixel = raster.bits + static_cast<ptrdiff_t>(y) * raster.stride + x * 3;
                for (int c = 0; c < 3; ++c) pixel[c] = static_cast<uint8_t>((pixel[c] * a + 255 * (255 - a) + 127) / 255);
            }
    }
    std::vector<uint8_t> bytes;
    ImageDesc desc{};
};

bool Read(const ModuleHost& module, uint8_t deliveryMode, ImageDesc& raster, void* auxiliary) {
    imageio3::ReadRequest request{};
    request.size = sizeof request;
    request.deliveryMode = deliveryMode;
    return module.Call<imageio3::ReadFn>(imageio3::kSlotRead, &request, 1, &raster, auxiliary, 0) != 0;
}

bool Save(const ModuleHost& module, const ConvertOptions& options, const ImageDesc& raster) {
    imageio3::SaveRequest request{};
    request.xResolutionNumerator = options.dpi;
    request.xResolutionDenominator = 1;
    request.yResolutionNumerator = options.dpi;
    request.yResolutionDenominator = 1;
    request.quality = options.quality;
    return module.Call<imageio3::SaveFileFn>(imageio3::kSlotSaveFile, options.out, &raster, 1, &request) != 0;
}

// Reads the opened picture into a raster of the size and by the mode the options ask for.
std::optional<HostRaster> ReadPicture(const ModuleHost& module, const ConvertOptions& options,
                                      const ImageDesc& header) {
    if (options.target) {
        HostRaster raster(options.target->width, options.target->height);
        if (!Read(module, options.targetMode, raster.desc, nullptr)) return std::nullopt;
        return raster;
    }
    HostRaster raster(header.width, header.height);
    // Only pictures held at 24 or 32 bits can carry an alpha channel.
    if (options.alpha && (header.bitsPerPixel == 24 || header.bitsPerPixel == 32)) {
        AlphaPlane alpha(raster.desc);
        if (!Read(module, imageio3::kDeliverAdapted, raster.desc, &alpha.desc)) return std::nullopt;
        alpha.Flatten(raster.desc);
        return raster;
    }
    if (!Read(module, imageio3::kDeliverAsIs, raster.desc, nullptr)) return std::nullopt;
    return raster;
}

}  // namespace

int RunConvert(ModuleHost& module, std::span<char* const> args) {
    const auto options = ParseArgs(args);
    if (!options) return 2;
    imageio3::OpenRequest request{};
    request.size = sizeof request;
    request.depthMode = options->alpha ? 1 : 0;
    ImageDesc header{};
    if (!module.Call<imageio3::OpenFn>(imageio3::kSlotOpen, options->in, &request, 1, &header)) {
        std::fprintf(stderr, "%s: cannot be opened\n", options->in);
        return 1;
    }
    std::optional<HostRaster> raster;
    try {
        raster = ReadPicture(module, *options, header);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: no memory for a %d x %d raster\n", options->in, header.width, header.height);
    }
    module.Call<imageio3::CloseFn>(imageio3::kSlotClose);
    if (!raster) {
        std::fprintf(stderr, "%s: cannot be read\n", options->in);
        return 1;
    }
    if (!Save(module, *options, raster->desc)) {
        std::fprintf(stderr, "%s: cannot be written\n", options->out);
        return 1;
    }
    return 0;
}

}  // namespace host
