#pragma once

// An X display of one's own with a window manager, for a test that starts a program with windows.
// A window manager that has served many programs can carry what they left behind: openbox kept in
// its list of clients a window whose program had gone, then ignored a new window that the X server
// gave the same id, which was never shown. A fresh display keeps each test apart from the others.

#include "Processes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace zuvoktest
{
// The screen's size in pixels, and the desktop's scale as GTK desktops publish it (XSETTINGS
// Gdk/WindowScalingFactor and Xft/DPI, through xsettingsd) when above 1.
struct DisplayScreen
{
    int width = 2560, height = 1440, scale = 1;
};

class PrivateDisplay
{
public:
    explicit PrivateDisplay (DisplayScreen screen = {}) : screenSize (std::to_string (screen.width) + "x" + std::to_string (screen.height) + "x24")
    {
        if (const auto* display = std::getenv ("DISPLAY"))
            previous = display;

        // Numbers well above the :0 that programs fall back on and the ones scripts/test.sh picks,
        // spread by process so that tests started together seldom try the same one.
        for (int attempt = 0; attempt < 20 && name.empty(); ++attempt)
            startServer (500 + (int) ((getpid() + attempt * 37) % 4000));
        if (name.empty())
            return;
        setenv ("DISPLAY", name.c_str(), 1);

        // A window opened before the manager has taken the screen is not managed like the rest. On a
        // machine busy with builds the manager can take many seconds to start; one that has ended
        // is started again.
        for (int attempt = 0; attempt < 3 && ! ready; ++attempt)
        {
            manager = spawn ({ "openbox" });
            for (int waited = 0; waited < 30000 && ! ready; waited += 100)
            {
                if (waitpid (manager, nullptr, WNOHANG) == manager)
                {
                    manager = -1;
                    break;
                }
                ready = runProgram ({ "xprop", "-root", "_NET_SUPPORTED" }, 10).output.contains ("_NET_WM_STATE");
                if (! ready)
                    usleep (100 * 1000);
            }
            if (! ready)
                end (manager);
        }
        if (ready && screen.scale > 1)
            ready = publishScale (screen.scale);
    }

    ~PrivateDisplay()
    {
        end (settingsDaemon);
        if (! settingsFile.empty())
            unlink (settingsFile.c_str());
        end (manager);
        end (server);
        if (previous.empty())
            unsetenv ("DISPLAY");
        else
            setenv ("DISPLAY", previous.c_str(), 1);
    }

    PrivateDisplay (const PrivateDisplay&) = delete;
    PrivateDisplay& operator= (const PrivateDisplay&) = delete;

    bool ready = false;
    std::string name;

private:
    // xsettingsd serving the scale; ready once its window carries the settings.
    bool publishScale (int scale)
    {
        char path[] = "/tmp/zuvok-xsettings-XXXXXX";
        const int fd = mkstemp (path);
        if (fd < 0)
            return false;
        settingsFile = path;
        const auto text = "Gdk/WindowScalingFactor " + std::to_string (scale) + "\nXft/DPI " + std::to_string (96 * 1024 * scale) + "\n";
        const bool written = write (fd, text.data(), text.size()) == (ssize_t) text.size();
        close (fd);
        if (! written)
            return false;

        settingsDaemon = spawn ({ "xsettingsd", "-c", settingsFile });
        for (int waited = 0; waited < 10000; waited += 100)
        {
            if (runProgram ({ "xprop", "-name", "xsettingsd", "_XSETTINGS_SETTINGS" }, 10).output.contains ("= 0x"))
            {
                usleep (200 * 1000); // it takes the selection right after
                return true;
            }
            usleep (100 * 1000);
        }
        return false;
    }

    // Xvfb on this number, unless another server has it: Xvfb writes the number to the pipe once it
    // takes clients, and ends at once when the number is taken.
    void startServer (int number)
    {
        const auto n = std::to_string (number);
        if (access (("/tmp/.X" + n + "-lock").c_str(), F_OK) == 0 || access (("/tmp/.X11-unix/X" + n).c_str(), F_OK) == 0)
            return;
        int fds[2];
        if (pipe (fds) != 0)
            return;
        fcntl (fds[0], F_SETFD, FD_CLOEXEC);
        auto pid = spawn ({ "Xvfb", ":" + n, "-displayfd", std::to_string (fds[1]), "-screen", "0", screenSize, "-nolisten", "tcp" });
        close (fds[1]);

        std::string said;
        pollfd pipeEnd { fds[0], POLLIN, 0 };
        char c;
        while (pid > 0 && poll (&pipeEnd, 1, 30000) == 1 && read (fds[0], &c, 1) == 1 && c != '\n')
            said += c;
        close (fds[0]);
        if (said == n)
        {
            server = pid;
            name = ":" + n;
        }
        else
            end (pid);
    }

    static void end (pid_t& pid)
    {
        if (pid <= 0)
            return;
        ::kill (pid, SIGTERM);
        waitpid (pid, nullptr, 0);
        pid = -1;
    }

    // Its output goes nowhere, so that it never holds the test's own output open, and it ends with
    // the test, even when the test is killed.
    static pid_t spawn (const std::vector<std::string>& command)
    {
        std::vector<char*> argv;
        for (const auto& a : command)
            argv.push_back (const_cast<char*> (a.c_str()));
        argv.push_back (nullptr);

        const pid_t pid = fork();
        if (pid == 0)
        {
            prctl (PR_SET_PDEATHSIG, SIGTERM);
            const int nowhere = open ("/dev/null", O_WRONLY);
            dup2 (nowhere, 1);
            dup2 (nowhere, 2);
            execvp (argv[0], argv.data());
            _exit (127);
        }
        return pid;
    }

    std::string screenSize;
    std::string previous, settingsFile;
    pid_t server = -1, manager = -1, settingsDaemon = -1;
};
} // namespace zuvoktest
