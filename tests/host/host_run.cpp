/*
 * Runs the host program in a child process and collects its exit status and output. Both entry
 * points start the child through Start and get its status from Wait. RunHost sends the streams to
 * two temporary files and reads them once the child has ended. RunHostOnTerminal gives the child
 * one pseudo-terminal and must drain it before waiting, since a child blocked on a full terminal
 * would never exit.
 */
#include "host_run.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "test_support.h"

namespace hosttest {
namespace {

// Runs the host in a child whose standard output and error are `out` and `err`.
pid_t Start(const std::vector<std::string>& args, int out, int err) {
    std::vector<char*> argv;
    std::string program = IMAGEIO3_HOST_BINARY;
    argv.push_back(program.data());
    // execv takes writable pointers, so the arguments are copied; the copies must outlive argv.
    std::vector<std::string> copies = args;
    for (auto& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(out, STDOUT_FILENO);
        ::dup2(err, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    return child;
}

int Wait(pid_t child) {
    int raw = 0;
    // A failed fork arrives here as a negative pid and gives -1, like a child ended by a signal.
    if (child < 0 || ::waitpid(child, &raw, 0) != child) return -1;
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

std::string Text(const std::filesystem::path& path) {
    const auto bytes = testsupport::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

HostRun RunHost(const std::vector<std::string>& args) {
    const testsupport::TempDir dir;
    const auto outPath = dir / "stdout";
    const auto errPath = dir / "stderr";
    const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    HostRun run;
    if (out >= 0 && err >= 0) run.status = Wait(Start(args, out, err));
    if (out >= 0) ::close(out);
    if (err >= 0) ::close(err);
    run.out = Text(outPath);
    run.err = Text(errPath);
    return run;
}

HostRun RunHostOnTerminal(const std::vector<std::string>& args) {
    int master = -1;
    int slave = -1;
    HostRun run;
    if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return run;
    const pid_t child = Start(args, slave, slave);
    ::close(slave);
    char buffer[4096];
    for (;;) {
        // The parent's slave end is closed by now; left open, it would keep this read waiting
        // after the child had gone.
        const ssize_t n = ::read(master, buffer, sizeof buffer);
        if (n > 0) {
            run.out.append(buffer, static_cast<size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            break;  // EIO once the child has closed the terminal
        }
    }
    ::close(master);
    run.status = Wait(child);
    return run;
}

}  // namespace hosttest
