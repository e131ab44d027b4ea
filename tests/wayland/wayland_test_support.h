#pragma once
// What the Wayland tests share: sway commands, the clients they start as
// sway's own user, and waits for windows in sway's tree.
#include <sys/types.h>

#include <string>
#include <vector>

#include "json_reader.h"

// Runs a sway command (RUN_COMMAND); true when sway says it succeeded.
bool SwayCommand(const std::string& command);
// A process of the test's that ends with the test.
struct ClientProcess {
    pid_t pid = -1;
    ClientProcess() = default;
    explicit ClientProcess(pid_t started) : pid(started) {}
    ClientProcess(const ClientProcess&) = delete;
    ClientProcess& operator=(const ClientProcess&) = delete;
    ~ClientProcess();
};
// Starts argv as sway's user in the Wayland session (its bus, its runtime folder).
pid_t StartAsSessionUser(const std::vector<std::string>& argv, const std::string& log);
// Waits up to timeoutMs for a window with app_id (or, for XWayland, class; or title) in
// the tree; its rect's centre then.
bool WaitForWindow(const std::string& appId, int timeoutMs, int& centreX, int& centreY);
// The folder for logs and profiles; the source folder.
std::string TestOut();
std::string SourceFile(const std::string& relative);
// Runs a command line through the shell and gives its standard output.
std::string CommandOutput(const std::string& command);
