// dump_decodes FOLDER: decodes every picture of the corpus formats through
// CodecImage and writes, into FOLDER, index.tsv (path, width, height, bit count)
// and each decode's RGBA pixels, top row first, as <name>.rgba, plus a PNG of
// each metafile to look at. scripts/compare_decodes.sh compares two builds' folders.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "codec_output.h"
#include "corpus_manifest.h"
#include "png_io.h"
#include "rgb_picture.h"

namespace {

constexpr std::string_view kFormats[] = {"jpeg", "tiff", "bmp", "ico", "gif", "wmf", "png", "webp", "heif", "avif"};

std::string FileName(const std::string& path) {
    std::string name = path;
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dump_decodes FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    std::ofstream index(folder / "index.tsv");
    for (const auto format : kFormats)
        for (const auto& entry : testsupport::CorpusEntries(format)) {
            if (entry.isReferenceFile()) continue;
            const auto output = testsupport::DecodeFile(entry.file());
            const auto picture = output ? testsupport::ToRgb(*output) : std::nullopt;
            if (!picture) continue;
            const auto& image = picture->image;
            const std::string name = FileName(entry.path);
            std::ofstream(folder / (name + ".rgba"), std::ios::binary)
                .write(reinterpret_cast<const char*>(image.pixels.data()), static_cast<std::streamsize>(image.pixels.size()));
            if (format == "wmf") testsupport::WritePng(folder / (name + ".png"), image);
            index << entry.path << '\t' << image.width << '\t' << image.height << '\t'
                  << output->info.bmiHeader.biBitCount << '\t' << name << '\n';
        }
    return 0;
}
