// How much of a file's mappings this process holds in memory, from /proc/self/smaps.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace testsupport {

// Kilobytes resident in every mapping of `file`; 0 when none maps it.
inline long MappedResidentKilobytes(const std::filesystem::path& file) {
    const std::string name = std::filesystem::canonical(file).string();
    std::ifstream smaps("/proc/self/smaps");
    long kilobytes = 0;
    bool inFile = false;
    for (std::string line; std::getline(smaps, line);) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        if (first.find('-') != std::string::npos && first.back() != ':') {
            std::string skip;
            std::string path;
            for (int i = 0; i < 4; ++i) fields >> skip;
            std::getline(fields >> std::ws, path);
            inFile = path == name;
        } else if (inFile && first == "Rss:") {
            long value = 0;
            fields >> value;
            kilobytes += value;
        }
    }
    return kilobytes;
}

}  // namespace testsupport
