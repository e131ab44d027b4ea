// The tessuvo command on Linux: runs tessuvo-wayland or tessuvo-x11 from its
// own folder in its place.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <string>

#include "edition_choice.h"

// What the editions end with when they cannot start at all.
static constexpr int launchFailureExitStatus = 3;

static std::string ownFolder() {
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return ".";
    std::string own(path, static_cast<std::size_t>(length));
    const std::size_t slash = own.rfind('/');
    return slash == std::string::npos ? "." : own.substr(0, slash);
}

int main(int, char** argv) {
    const std::string program = ownFolder() + "/" + EditionProgramName(ChooseEditionForSession());
    execv(program.c_str(), argv);
    std::fprintf(stderr, "[ERROR]无法启动%s\n\n", program.c_str());
    return launchFailureExitStatus;
}
