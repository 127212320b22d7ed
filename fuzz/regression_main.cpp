// Runs a fuzz target without libFuzzer, once on each input: every file given,
// every file below a folder given (in name order), and with
// --manifest=<MANIFEST.tsv>:<format>[,<format>...] the corpus files of those
// formats whose category is invalid or crash. Fails when an input is missing.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_target.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kManifestOption = "--manifest=";

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) parts.push_back(part);
    return parts;
}

bool Contains(const std::vector<std::string>& list, const std::string& item) {
    for (const auto& entry : list)
        if (entry == item) return true;
    return false;
}

// Manifest rows: path (relative to the folder above the manifest's), source,
// source path, licence, category, notes.
bool AddManifestFiles(const std::string& option, std::vector<fs::path>& inputs) {
    const size_t colon = option.rfind(':');
    if (colon == std::string::npos) return false;
    const fs::path manifest = option.substr(0, colon);
    const std::vector<std::string> formats = Split(option.substr(colon + 1), ',');
    std::ifstream in(manifest);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", manifest.c_str());
        return false;
    }
    const fs::path base = manifest.parent_path().parent_path();
    for (std::string line; std::getline(in, line);) {
        const std::vector<std::string> fields = Split(line, '\t');
        if (fields.size() < 5 || (fields[4] != "invalid" && fields[4] != "crash")) continue;
        const std::vector<std::string> folders = Split(fields[0], '/');
        if (folders.size() > 2 && Contains(formats, folders[1])) inputs.push_back(base / fields[0]);
    }
    return true;
}

bool AddInputs(const std::string& argument, std::vector<fs::path>& inputs) {
    if (argument.starts_with(kManifestOption))
        return AddManifestFiles(argument.substr(kManifestOption.size()), inputs);
    if (fs::is_regular_file(argument)) {
        inputs.emplace_back(argument);
        return true;
    }
    if (!fs::is_directory(argument)) return false;
    std::vector<fs::path> found;
    for (const auto& entry : fs::recursive_directory_iterator(argument))
        if (entry.is_regular_file()) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    inputs.insert(inputs.end(), found.begin(), found.end());
    return true;
}

// The input in a heap block of exactly its size, as libFuzzer passes it.
bool Run(const fs::path& input) {
    std::ifstream in(input, std::ios::binary);
    if (!in) return false;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::unique_ptr<uint8_t[]> data(new uint8_t[bytes.size()]);
    std::copy(bytes.begin(), bytes.end(), data.get());
    std::fprintf(stderr, "Running: %s\n", input.c_str());
    LLVMFuzzerTestOneInput(data.get(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        if (!AddInputs(argv[i], inputs)) {
            std::fprintf(stderr, "no such input: %s\n", argv[i]);
            return 2;
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "no inputs\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    for (const auto& input : inputs) {
        if (!Run(input)) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 2;
        }
    }
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("%zu inputs in %lld ms\n", inputs.size(), static_cast<long long>(elapsed.count()));
    return 0;
}
