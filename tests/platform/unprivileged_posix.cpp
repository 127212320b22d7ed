/*
 * Runs a callable in a forked child that gives up root for `nobody` when it has it, and hands the
 * callable's result back as the child's exit status.
 */
#include "unprivileged.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

bool CanActForOthers() { return ::geteuid() == 0; }

Identity Unprivileged() {
    if (CanActForOthers())
        if (const passwd* nobody = ::getpwnam("nobody")) return {nobody->pw_uid, nobody->pw_gid};
    return {::geteuid(), ::getegid()};
}

int RunUnprivileged(const std::function<int()>& task) {
    const Identity identity = Unprivileged();
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        // The user changes last: once root is gone, the groups can no longer be set.
        if (CanActForOthers() &&
            (::setgroups(0, nullptr) != 0 || ::setgid(identity.gid) != 0 || ::setuid(identity.uid) != 0))
            ::_exit(255);
        ::_exit(task() & 0xFF);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

}  // namespace testsupport
