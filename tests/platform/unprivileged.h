// Runs part of a test as an ordinary user, so that permissions apply to it as
// they do to a host's user: CI runs the tests as root, which may write anything.
#pragma once

#include <sys/types.h>

#include <functional>

namespace testsupport {

struct Identity {
    uid_t uid;
    gid_t gid;
};

// The user `nobody` when this process is root, else this process's own user.
Identity Unprivileged();
// True when this process can make files that belong to another user.
bool CanActForOthers();

// Runs `task` in a child process as Unprivileged() and returns its result
// (0 to 255), or -1 when the child could not be made or did not end normally.
int RunUnprivileged(const std::function<int()>& task);

}  // namespace testsupport
