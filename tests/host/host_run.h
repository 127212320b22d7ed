// The reference host run as a user runs it: each argument passed as it is, no shell.
#pragma once

#include <string>
#include <vector>

namespace hosttest {

struct HostRun {
    int status = -1;  // exit status; -1 when the program did not exit by itself
    std::string out;
    std::string err;  // empty on a terminal, where both streams arrive in `out`
};

HostRun RunHost(const std::vector<std::string>& args);
// Standard output and error on one pseudo-terminal.
HostRun RunHostOnTerminal(const std::vector<std::string>& args);

}  // namespace hosttest
