/*
 * Reports the header of each named picture, as a line of text or as JSON. RunInfo works out a
 * path's kind, opens the picture, asks a JPEG file for its orientation and passes the lot to
 * PrintLine or PrintJson. A file that does not open is reported and the loop goes on, with the
 * failure kept in the exit status. Each picture is closed at the end of its pass, before the next
 * one is opened.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "arguments.h"
#include "commands.h"
#include "json.h"
#include "paths.h"
#include "picture.h"

namespace host {

extern const char kInfoUsage[] = "info [--depth-mode 0|1] [--json] FILE...";
extern const char kInfoHelp[] =
    "      Opens each FILE (a picture file or a folder) through the module and prints\n"
    "      one line per file:\n"
    "        PATH: kind=K width=W height=H stride=S planes=P bitsPerPixel=B [orientation=O]\n"
    "      K is the kind the module gives the path (qkf, tem, jpeg, tiff, bmp, ico, gif,\n"
    "      wmf, dicom, page, mds, graphic, collage, shape, folder); O, for a JPEG file\n"
    "      whose EXIF record holds one, its orientation 1-8. --depth-mode 1 reports codec\n"
    "      pictures other than bmp at their own depth and planes; 0, the default, reports\n"
    "      them as 24 bits. --json prints one JSON object per line and file instead, with\n"
    "      the same fields (orientation null when there is none) or, for a file that\n"
    "      cannot be opened, \"error\". A file that cannot be opened gets a line on\n"
    "      standard error and makes the exit status 1; a usage error gives 2.";

namespace {

using imageio3::FileKind;

struct InfoOptions {
    uint8_t depthMode = 0;
    bool json = false;
};

constexpr Option<InfoOptions> kOptions[] = {
    {"--depth-mode", true,
     [](InfoOptions& o, const char* v) {
         const std::string_view text(v);
         // Compares the whole text, so 01, 1x and an empty value are refused. The digit below is
         // then known to be 0 or 1, and '1' - '0' gives 1.
         if (text != "0" && text != "1") return false;
         o.depthMode = static_cast<uint8_t>(text[0] - '0');
         return true;
     }},
    {"--json", false,
     [](InfoOptions& o, const char*) {
         o.json = true;
         return true;
     }},
};

// An orientation of 0 means none is known, and the field is left out. The parameters must match
// PrintJson's, because RunInfo picks one of the two in a single call expression.
void PrintLine(const char* path, FileKind kind, const imageio3::ImageDesc& header, uint16_t orientation) {
    std::printf("%s: kind=%s width=%d height=%d stride=%d planes=%d bitsPerPixel=%d", path, KindName(kind),
                header.width, header.height, header.stride, header.planes, header.bitsPerPixel);
    if (orientation) std::printf(" orientation=%d", orientation);
    std::printf("\n");
}

void PrintJson(const char* path, FileKind kind, const imageio3::ImageDesc& header, uint16_t orientation) {
    // Unlike the text line, the JSON object keeps the field and shows a missing orientation as a
    // bare null, so each object for an opened file has the same set of fields.
    const std::string orientationText = orientation ? std::to_string(orientation) : "null";
    // The kind stands between plain quotes because KindName returns fixed words that need no
    // escaping. The path can hold quotes, backslashes or other bytes and goes through Quoted.
    std::printf("{\"file\": %s, \"kind\": \"%s\", \"width\": %d, \"height\": %d, \"stride\": %d, \"planes\": %d, "
                "\"bitsPerPixel\": %d, \"orientation\": %s}\n",
                Quoted(path, std::strlen(path)).c_str(), KindName(kind), header.width, header.height, header.stride,
                header.planes, header.bitsPerPixel, orientationText.c_str());
}

}  // namespace

int RunInfo(ModuleHost& module, std::span<char* const> args) {
    InfoOptions options;
    std::vector<const char*> files;
    if (!ParseArguments<InfoOptions>("info", kOptions, args, options, files)) return 2;
    if (files.empty()) {
        UsageError("info", "no file given");
        return 2;
    }

    int status = 0;
    for (const char* path : files) {
        // Worked out before the open, since the failure message needs the kind as well.
        const FileKind kind = KindOf(path);
        const OpenPicture picture(module, path, options.depthMode);
        if (!picture) {
            const char* why = WhyNotOpened(path, kind);
            // This line appears in both modes. With --json an error object also goes to standard
            // output, so a program reading that still gets one object per file.
            std::fprintf(stderr, "imageio: cannot open %s: %s\n", path, why);
            if (options.json)
                std::printf("{\"file\": %s, \"error\": %s}\n", Quoted(path, std::strlen(path)).c_str(),
                            Quoted(why, std::strlen(why)).c_str());
            status = 1;
            continue;
        }
        // Orientation makes another read through the module, so only JPEG files are asked, and
        // while the picture is still open. Other kinds get 0.
        const uint16_t orientation = kind == FileKind::Jpeg ? picture.Orientation() : 0;
        (options.json ? PrintJson : PrintLine)(path, kind, picture.header(), orientation);
    }
    return status;
}

}  // namespace host
