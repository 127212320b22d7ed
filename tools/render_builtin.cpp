// Renders the module's built-in pictures to PNG files for a visual check:
//   render_builtin OUTDIR   writes OUTDIR/folder.png and OUTDIR/fail.png
#include <cstdio>
#include <string>

#include "document/loaders.h"
#include "png_file.h"

namespace {

using Maker = int32_t (*)(imageio3::ImageDocument&);

// The picture is written only if make returns nonzero; either failure prints the same message.
// Services is declared before the document, so it is destroyed after it.
bool Render(Maker make, const std::string& path) {
    const auto services = imageio3::Services::Default();
    imageio3::ImageDocument document(services);
    if (!make(document) || !WritePng(path.c_str(), document.desc())) {
        std::fprintf(stderr, "render_builtin: cannot write %s\n", path.c_str());
        return false;
    }
    std::printf("%s\n", path.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: render_builtin OUTDIR\n");
        return 2;
    }
    const std::string folder = argv[1];
    // Both results are stored before they are combined, so a failed first picture does not stop
    // the second.
    const bool folderWritten = Render(imageio3::MakeFolderPicture, folder + "/folder.png");
    const bool failWritten = Render(imageio3::MakeFailPicture, folder + "/fail.png");
    // Exit status is 1 if either picture failed; 2 is kept for wrong usage.
    return folderWritten && failWritten ? 0 : 1;
}
