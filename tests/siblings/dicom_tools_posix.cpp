/*
 * Runs shell commands through popen and collects what they print, with standard error merged in.
 */
#include "dicom_tools.h"

#include <cstdio>
#include <memory>

namespace testsupport {

ToolResult RunTool(const std::string& command) {
    ToolResult result;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>&1").c_str(), "r"), ::pclose);
    if (!pipe) return result;
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0;) result.output.append(buffer, n);
    // Releasing first keeps the deleter from closing the pipe again; the result is a wait status,
    // not a bare exit code.
    result.status = ::pclose(pipe.release());
    return result;
}

std::string Quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

}  // namespace testsupport
