// Writes files named relay-<n>.bmp into one folder, n one above the highest
// already there. A file appears under its name only once it is complete, and an
// existing file is never replaced.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace relay3 {

// True when the bytes were stored; `name` receives the file name chosen.
bool StoreNumbered(const std::string& folder, const std::vector<uint8_t>& bytes, std::string& name);

}  // namespace relay3
