#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands.h"
#include "imageio3/exif_info.h"

namespace host {

extern const char kExifUsage[] = "exif FILE";

namespace {

// JSON string text: control bytes, quotes and backslashes escaped, valid UTF-8
// kept, any other byte taken as Latin-1.
std::string Quoted(const char* text, size_t capacity) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const size_t length = strnlen(text, capacity);
    std::string out = "\"";
    char escape[8];
    for (size_t i = 0; i < length;) {
        const unsigned char c = bytes[i];
        size_t run = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        for (size_t k = 1; k < run; ++k)
            if (i + k >= length || (bytes[i + k] & 0xC0) != 0x80) run = 0;
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || run == 0) {
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
            run = 1;
        } else {
            out.append(text + i, run);
        }
        i += run;
    }
    return out + "\"";
}

template <typename T>
std::string Fraction(T numerator, T denominator) {
    return "[" + std::to_string(numerator) + ", " + std::to_string(denominator) + "]";
}

std::string MakerValues(const JPGEXIFINFO& info) {
    if (!info.makerValuesPresent) return "null";
    std::string out = "[";
    for (size_t i = 0; i < 10; ++i) out += (i ? ", " : "") + std::to_string(info.makerValues[i]);
    return out + "]";
}

void PrintRecord(const char* path, const imageio3::ExifRecord& record) {
    JPGEXIFINFO info;
    std::memcpy(&info, record.info, sizeof info);
    const std::pair<const char*, std::string> fields[] = {
        {"make", Quoted(info.make, sizeof info.make)},
        {"model", Quoted(info.model, sizeof info.model)},
        {"software", Quoted(info.software, sizeof info.software)},
        {"dateTime", Quoted(info.dateTime, sizeof info.dateTime)},
        {"orientation", std::to_string(info.orientation)},
        {"flash", std::to_string(info.flash)},
        {"whiteBalance", std::to_string(info.whiteBalance)},
        {"meteringMode", std::to_string(info.meteringMode)},
        {"exposureProgram", std::to_string(info.exposureProgram)},
        {"isoSpeed", std::to_string(info.isoSpeed)},
        {"exposureTime", Fraction(info.exposureTimeNum, info.exposureTimeDen)},
        {"fNumber", Fraction(info.fNumberNum, info.fNumberDen)},
        {"focalLength", Fraction(info.focalLengthNum, info.focalLengthDen)},
        {"exposureBias", Fraction(info.exposureBiasNum, info.exposureBiasDen)},
        {"pixelWidth", std::to_string(info.pixelWidth)},
        {"pixelHeight", std::to_string(info.pixelHeight)},
        {"xResolution", Fraction(info.xResolutionNum, info.xResolutionDen)},
        {"yResolution", Fraction(info.yResolutionNum, info.yResolutionDen)},
        {"resolutionUnit", std::to_string(info.resolutionUnit)},
        {"thumbnailOffset", std::to_string(info.thumbnailOffset)},
        {"thumbnailLength", std::to_string(info.thumbnailLength)},
        {"makerValues", MakerValues(info)},
    };
    std::printf("{\n  \"file\": %s,\n  \"exif\": %s", Quoted(path, std::strlen(path)).c_str(),
                record.exifResult ? "true" : "false");
    if (record.exifResult)
        for (const auto& [name, value] : fields) std::printf(",\n  \"%s\": %s", name, value.c_str());
    std::printf("\n}\n");
}

}  // namespace

int RunExif(ModuleHost& module, std::span<char* const> args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: imageio %s\n", kExifUsage);
        return 2;
    }
    const char* path = args[0];
    imageio3::OpenRequest open{};
    open.size = sizeof open;
    if (!module.Call<imageio3::OpenFn>(imageio3::kSlotOpen, path, &open, 1, static_cast<imageio3::ImageDesc*>(nullptr))) {
        std::fprintf(stderr, "%s: cannot be opened\n", path);
        return 1;
    }
    imageio3::ReadRequest read{};
    read.size = sizeof read;
    read.exifMode = imageio3::kExifOnly;
    imageio3::ImageDesc unused{};
    imageio3::ExifRecord record{};
    record.recordSize = sizeof record;
    const int32_t result = module.Call<imageio3::ReadFn>(imageio3::kSlotRead, &read, 1, &unused,
                                                         static_cast<void*>(&record), 0);
    module.Call<imageio3::CloseFn>(imageio3::kSlotClose);
    if (!result) {
        std::fprintf(stderr, "%s: the EXIF record cannot be read\n", path);
        return 1;
    }
    PrintRecord(path, record);
    return 0;
}

}  // namespace host
