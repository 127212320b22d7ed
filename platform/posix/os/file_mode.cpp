#include "file_mode.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace platform::detail {

// Read without changing the umask: setting it to read it would race with every
// other thread creating a file.
mode_t NewFileMode() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0)
            return 0666 & ~static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8) & 0777);
    return 0644;
}

}  // namespace platform::detail
