#pragma once

// Keeps the host-name lookups of a test program on this machine (Linux).

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace horomi {

// Gives the calling process a mount namespace of its own in which
// /etc/resolv.conf names 127.0.0.1, where no name server listens: a name the
// machine's files do not answer fails at once instead of reaching the
// machine's name server. The test programs need it even though they look up
// no name themselves: libcups asks for this machine's own name whenever Qt's
// print support fetches a printer's settings (cupsGetPPD). Processes the test
// starts (a private print server) inherit it.
//
// Call first thing in main, before any thread starts and any name is looked
// up. Where no namespace can be made (not root), says so on stderr and
// changes nothing; nameLookupsKept() then says false, and a case that names
// a print server by a host name skips.
inline bool& nameLookupsKept() {
    static bool kept = false;
    return kept;
}

inline void keepNameLookupsOnThisMachine() {
    const char* const resolverFile = "/etc/resolv.conf";
    std::error_code error;
    if (!std::filesystem::exists(resolverFile, error)) {
        nameLookupsKept() = true;  // without the file the resolver asks 127.0.0.1
        return;
    }
    char stub[] = "/tmp/horomi-resolv-XXXXXX";
    const int fd = mkstemp(stub);
    if (fd < 0) {
        std::perror("keepNameLookupsOnThisMachine: mkstemp");
        return;
    }
    constexpr std::string_view kText = "nameserver 127.0.0.1\noptions timeout:1 attempts:1\n";
    const bool written =
        write(fd, kText.data(), kText.size()) == static_cast<ssize_t>(kText.size());
    close(fd);
    const bool kept = written && unshare(CLONE_NEWNS) == 0 &&
                      mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                      mount(stub, resolverFile, nullptr, MS_BIND, nullptr) == 0;
    unlink(stub);  // the bind mount keeps the file for as long as it stands
    nameLookupsKept() = kept;
    if (!kept) {
        std::fprintf(stderr,
                     "warning: host-name lookups of this test are not kept on this machine "
                     "(no mount namespace: run as root)\n");
    }
}

}  // namespace horomi
