#include "commands.h"

#include <array>

namespace host {

std::span<const Command> Commands() {
    static constexpr std::array kCommands = {
        Command{"info", "info [--depth-mode 0|1] FILE...",
                "      Opens each FILE (a picture file or a folder) through the module and prints\n"
                "      one line per file:\n"
                "        PATH: kind=K width=W height=H stride=S planes=P bitsPerPixel=B\n"
                "      K is the kind the module gives the path (qkf, tem, jpeg, tiff, bmp, ico, gif,\n"
                "      wmf, dicom, page, mds, graphic, collage, shape, folder). --depth-mode 1\n"
                "      reports codec pictures other than bmp at their own depth and planes; 0, the\n"
                "      default, reports them as 24 bits. A file that cannot be opened gets a line\n"
                "      on standard error and makes the exit status 1; a usage error gives 2.",
                RunInfo},
        Command{"exif", kExifUsage,
                "      Opens FILE through the module and prints its EXIF record as JSON: camera,\n"
                "      date, exposure, resolution, thumbnail position and maker values, or\n"
                "      \"exif\": false when the file has none. A file that cannot be opened or\n"
                "      whose record cannot be read makes the exit status 1; a usage error gives 2.",
                RunExif},
        Command{"convert", kConvertUsage, kConvertHelp, RunConvert},
    };
    return kCommands;
}

}  // namespace host
