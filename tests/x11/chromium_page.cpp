/*
 * Runs Chromium as a child process in its own process group and waits until its page reports that
 * the textarea has the focus. The page signals this through its title, which a search for windows
 * by name picks up from outside. The pid doubles as the group id, so stopping can signal the
 * browser and its helpers together.
 */
#include "chromium_page.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "x11_test_support.h"

static const char* textareaPage =
    "data:text/html;charset=utf-8,<html><head><title>loading</title></head>"
    "<body style='margin:0'><textarea id='t' style='width:100%25;height:95vh;font-size:14px'></textarea>"
    "<script>const t=document.getElementById('t');t.focus();"
    "window.addEventListener('focus',()=>t.focus());"
    "setTimeout(()=>{t.focus();document.title='tessuvo-ready';},300);</script></body></html>";

ChromiumPage StartChromiumPage(const std::string& profileDir, int width, int height) {
    ChromiumPage page;
    std::string size = "--window-size=" + std::to_string(width) + "," + std::to_string(height);
    std::string profile = "--user-data-dir=" + profileDir;
    std::string app = std::string("--app=") + textareaPage;
    std::vector<std::string> arguments = {"chromium", "--no-sandbox", "--test-type", "--no-first-run",
                                          "--no-default-browser-check", "--disable-background-networking",
                                          "--disable-component-update", "--disable-sync", "--disable-gpu",
                                          "--password-store=basic", "--force-device-scale-factor=1",
                                          "--window-position=0,0", size, profile, app};
    page.pid = fork();
    if (page.pid == 0) {
        // Parent and child both call setpgid, so the group exists whichever of them runs first and
        // the negative pid used for stopping has a target.
        setpgid(0, 0);
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        std::string log = profileDir + ".log";
        std::freopen(log.c_str(), "w", stdout);
        std::freopen(log.c_str(), "a", stderr);
        execvp("chromium", argv.data());
        _exit(127);
    }
    // A failed fork leaves pid at -1, which StopChromiumPage ignores. After a timeout, or an exec
    // that failed with 127, ready stays false but pid is set, so the child still has to be reaped.
    if (page.pid < 0) return page;
    setpgid(page.pid, page.pid);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!CommandOutput("xdotool search --name '^tessuvo-ready$' 2>/dev/null").empty()) {
            page.ready = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return page;
}

void StopChromiumPage(ChromiumPage& page) {
    if (page.pid <= 0) return;
    // Kept apart because the loop sets page.pid to -1 once the main process is reaped, while the
    // group still needs its SIGKILL.
    const pid_t group = page.pid;
    kill(-group, SIGTERM);
    // Gives Chromium about 5 seconds, 50 polls of 100 ms, to end after SIGTERM.
    for (int i = 0; i < 50; ++i) {
        if (waitpid(page.pid, nullptr, WNOHANG) == page.pid) {
            page.pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // The group's helpers that outlived the main process, or all of it.
    kill(-group, SIGKILL);
    if (page.pid > 0) waitpid(page.pid, nullptr, 0);
    page.pid = -1;
}
