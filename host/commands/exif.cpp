/*
 * Prints the EXIF record of one file as a JSON object. RunExif insists on a single path, opens it,
 * has the picture fill an ExifRecord and closes the picture before printing. PrintRecord copies
 * the raw record into a JPGEXIFINFO, turns its fields into JSON text and prints them only when the
 * record says there is EXIF data. Failures to open or read go to standard error, which keeps them
 * out of the JSON.
 */
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "arguments.h"
#include "commands.h"
#include "imageio3/exif_info.h"
#include "json.h"
#include "picture.h"

namespace host {

extern const char kExifUsage[] = "exif FILE";
extern const char kExifHelp[] =
    "      Opens FILE through the module and prints its EXIF record as JSON: camera,\n"
    "      date, exposure, resolution, thumbnail position and maker values, or\n"
    "      \"exif\": false when the file has none. A file that cannot be opened or\n"
    "      whose record cannot be read makes the exit status 1; a usage error gives 2.";

namespace {

// Keeps both parts undivided, so nothing is rounded and a denominator of 0 is harmless: 1 and 250
// become [1, 250].
template <typename T>
std::string Fraction(T numerator, T denominator) {
    return "[" + std::to_string(numerator) + ", " + std::to_string(denominator) + "]";
}

// Prints null when the record has no maker values, which tells that case apart from values that
// are all zero.
std::string MakerValues(const JPGEXIFINFO& info) {
    if (!info.makerValuesPresent) return "null";
    std::string out = "[";
    // The separator goes before every value but the first, so none trails, which JSON would not
    // allow.
    for (size_t i = 0; i < 10; ++i) out += (i ? ", " : "") + std::to_string(info.makerValues[i]);
    return out + "]";
}

void PrintRecord(const char* path, const imageio3::ExifRecord& record) {
    JPGEXIFINFO info;
    // Copied instead of cast, so the bytes in record.info need no particular alignment. They must
    // number at least sizeof info.
    std::memcpy(&info, record.info, sizeof info);
    // Each value is finished JSON text: Quoted adds its own quotes and numbers go bare. The
    // character arrays are passed with their size, so one filled to the end without a closing zero
    // is not read past. The list is built before exifResult is tested and goes unused when that is
    // zero.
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
    // Each field brings the comma before it, so the object is also valid when it ends after
    // "exif".
    if (record.exifResult)
        for (const auto& [name, value] : fields) std::printf(",\n  \"%s\": %s", name, value.c_str());
    std::printf("\n}\n");
}

}  // namespace

int RunExif(ModuleHost& module, std::span<char* const> args) {
    // ParseArguments needs a type to fill even though exif has no options, so it gets an empty one
    // and an empty table.
    struct NoOptions {};
    NoOptions none;
    std::vector<const char*> files;
    if (!ParseArguments<NoOptions>("exif", {}, args, none, files)) return 2;
    if (files.size() != 1) {
        UsageError("exif", "takes one FILE");
        return 2;
    }
    const char* path = files[0];
    imageio3::ExifRecord record;
    {
        const OpenPicture picture(module, path);
        if (!picture) {
            std::fprintf(stderr, "%s: cannot be opened\n", path);
            return 1;
        }
        // Only a failed read ends here. A file that reads well but has no EXIF data goes on to be
        // printed with "exif": false and status 0.
        if (!picture.ReadExif(record)) {
            std::fprintf(stderr, "%s: the EXIF record cannot be read\n", path);
            return 1;
        }
    }
    PrintRecord(path, record);
    return 0;
}

}  // namespace host
