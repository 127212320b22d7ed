// Command-line tools the DICOM tests hold the component's files and pictures against.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

struct ToolResult {
    int status = -1;
    std::string output;  // standard output and standard error
};

// Runs a shell command line to its end.
ToolResult RunTool(const std::string& command);

std::string Quoted(const std::filesystem::path& path);

}  // namespace testsupport
