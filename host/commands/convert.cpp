/*
 * Converts pictures, either one IN to one OUT or a batch of inputs to names made from -o.
 * RunConvert parses the arguments, checks the combinations that no single option can check, and
 * turns both forms into a list of jobs. RunBatch gets a callback that takes an index into that
 * list and runs Convert on the job. Convert opens, reads and saves one picture and returns the
 * reason when a step fails. The callback shares the options and the plan by reference, and Convert
 * only reads them.
 */
#include <cstdio>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "arguments.h"
#include "batch.h"
#include "batch_options.h"
#include "commands.h"
#include "paths.h"
#include "progress.h"
#include "read_picture.h"
#include "values.h"

namespace host {

extern const char kConvertUsage[] =
    "convert IN OUT [OPTIONS]\n"
    "  imageio convert IN... -o OUT [-r] [-j N] [OPTIONS]";
extern const char kConvertHelp[] =
    "      Reads IN through the module and writes it to OUT as JPEG, BMP, TIFF or DICOM,\n"
    "      chosen by OUT's extension (jpg, jpeg, bmp, tif, dcm). OPTIONS:\n"
    "        --fit WxH, --fill WxH  resample the picture into a WxH raster, whole on white\n"
    "                    or cropped to cover it (turned a quarter turn where that suits\n"
    "                    the raster better, unless --auto-orient)\n"
    "        --auto-orient  turn the picture upright by its EXIF orientation first\n"
    "        --dpi N     the print resolution (default 300)\n"
    "        --quality Q the JPEG quality 1-100 (default 90)\n"
    "        --alpha     lay a picture with an alpha channel on white instead of dropping\n"
    "                    the channel (not with --fit or --fill)\n"
    "      With -o, every IN is converted: a file, or each picture file in a folder (-r:\n"
    "      and in its subfolders). OUT is a pattern whose %s stands for the input's name\n"
    "      without extension (for a file found in a folder, its path below that folder),\n"
    "      as in out/%s.jpg, or a folder to write NAME.jpg into; missing folders are\n"
    "      made. -j N converts N pictures at a time (default: one per core). On a\n"
    "      terminal a progress bar shows on standard error. A picture that cannot be\n"
    "      read or written is named with the reason on standard error and the others go\n"
    "      on; the exit status is then 1. A usage error gives 2.";

namespace {

using ConvertOptions = BatchOptions;

// Serves both --fit and --fill, so a target set by one also refuses the other: --fit 800x600
// --fill 800x600 fails. The options stay untouched when the value is refused.
bool SetTarget(ConvertOptions& o, const char* value, uint8_t mode) {
    Size size;
    if (o.read.target || !ParseSize(value, size)) return false;
    o.read.target = size;
    o.read.targetMode = mode;
    return true;
}

constexpr Option<ConvertOptions> kOptions[] = {
    {"--fit", true, [](ConvertOptions& o, const char* v) { return SetTarget(o, v, imageio3::kDeliverFit); }},
    {"--fill", true, [](ConvertOptions& o, const char* v) { return SetTarget(o, v, imageio3::kDeliverFill); }},
    {"--alpha", false,
     [](ConvertOptions& o, const char*) {
         o.read.alpha = true;
         return true;
     }},
};

// Empty on success, else why the job failed.
std::string Convert(const ModuleHost& module, const ConvertOptions& options, const Job& job) {
    // Optional because a HostRaster cannot be made without a size, and declared out here because
    // it has to outlive the open picture.
    std::optional<HostRaster> raster;
    {
        // The block closes the picture before anything is written; raster owns its pixels and
        // stays usable. Depth mode 1, a picture's own depth and planes instead of 24 bits, is
        // asked for only with --alpha.
        const OpenPicture picture(module, job.input.c_str(), options.read.alpha ? 1 : 0);
        if (!picture) return OpenFailure(job.input);
        try {
            raster = ReadPicture(picture, options.read);
        } catch (const std::bad_alloc&) {
            // Turns a raster too large for memory into an ordinary failure text instead of letting
            // the exception leave Convert.
            return "no memory for its raster";
        }
        if (!raster) return "cannot be read";
    }
    const std::filesystem::path folder = std::filesystem::path(job.output).parent_path();
    std::error_code error;
    // A bare name such as a.jpg has no parent folder, so nothing is made and error stays clear. A
    // folder that already exists is not an error either.
    if (!folder.empty()) std::filesystem::create_directories(folder, error);
    if (error) return "cannot make the folder " + folder.string() + ": " + error.message();
    if (!SavePicture(module, job.output.c_str(), raster->desc, options.dpi, options.quality))
        return "cannot be written to " + job.output;
    return {};
}

}  // namespace

int RunConvert(ModuleHost& module, std::span<char* const> args) {
    ConvertOptions options;
    std::vector<const char*> files;
    // Both tables can fill the same object because ConvertOptions is BatchOptions under another
    // name.
    if (!ParseArguments<ConvertOptions, BatchOptions>("convert", kOptions, BatchOptionTable(), args, options, files))
        return 2;
    // Tested after parsing, as the options may come in either order.
    if (options.read.alpha && options.read.target) {
        UsageError("convert", "--alpha does not go with --fit or --fill");
        return 2;
    }
    const bool batch = options.output != nullptr;
    // With -o one input is enough. Without it there must be exactly two names and no -r: a.bmp
    // b.jpg passes, a.bmp b.jpg c.jpg does not.
    if (batch ? files.empty() : files.size() != 2 || options.recurse) {
        UsageError("convert", batch ? "no input given" : "takes IN and OUT, or inputs and -o OUT");
        return 2;
    }
    BatchPlan plan;
    if (batch)
        plan = PlanBatch(files, options.output, options.recurse);
    else
        plan.jobs.push_back({files[0], files[1]});
    std::vector<std::string> inputs;
    // Keeps the order of plan.jobs, since the callback finds its job by index.
    for (const Job& job : plan.jobs) inputs.push_back(job.input);
    // The bar is for the -o form only. The callback works through own, the ModuleHost it is
    // passed, and not through module.
    return RunBatch(module, inputs, plan.refused, WorkersOr(options.workers), batch && ErrorsGoToTerminal(),
                    [&](const ModuleHost& own, size_t i) { return Convert(own, options, plan.jobs[i]); });
}

}  // namespace host
