#pragma once

// Running a program of the machine from a test (POSIX only): no shell, a
// bound on its time, its output kept.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <sstream>
#include <string>
#include <vector>

namespace horomi {

struct CommandResult {
    int exitCode = -1;   // -1 when it could not start, crashed or ran out of time
    std::string output;  // standard output and standard error, as it wrote them
};

namespace detail {

// Reads what the pipe holds now, without waiting; false at its end.
inline bool drainPipe(int fd, std::string& output) {
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t n = read(fd, buffer.data(), buffer.size());
        if (n > 0) {
            output.append(buffer.data(), static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return n < 0 && errno == EAGAIN;
        }
    }
}

}  // namespace detail

// Runs a program, looked up in PATH, with its arguments (command[0] is the
// program) until it ends, at most `timeout`: a program still running then is
// killed. Its input is empty. Output that a program it started keeps writing
// after it ended is not waited for.
inline CommandResult runProgram(const std::vector<std::string>& command,
                                std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
    using SteadyClock = std::chrono::steady_clock;
    CommandResult result;
    int fds[2] = {-1, -1};
    if (command.empty() || pipe2(fds, O_CLOEXEC) != 0) {
        return result;
    }
    // Only our end does not wait. The program's end must block while the
    // pipe is full: a write that failed instead would lose its output
    // whenever the program writes faster than we read.
    if (fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK) != 0) {
        close(fds[0]);
        close(fds[1]);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : command) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return result;
    }
    // Ends with the program, not with the pipe: a server it started in the
    // background may hold the pipe open.
    const auto end = SteadyClock::now() + timeout;
    int status = 0;
    bool exited = false;
    bool open = true;
    while (!exited && SteadyClock::now() < end) {
        if (open) {
            pollfd ready{fds[0], POLLIN, 0};
            poll(&ready, 1, 20);
            open = detail::drainPipe(fds[0], result.output);
        } else {
            poll(nullptr, 0, 20);
        }
        exited = waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!exited) {
        kill(pid, SIGKILL);
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    } else if (open) {
        detail::drainPipe(fds[0], result.output);
    }
    close(fds[0]);
    if (exited && WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}

// runProgram of a command line split at its spaces, for lines of test-made
// paths and numbers without spaces or quotes.
inline CommandResult runCommand(const std::string& commandLine) {
    std::vector<std::string> command;
    std::istringstream words(commandLine);
    for (std::string word; words >> word;) {
        command.push_back(word);
    }
    return runProgram(command);
}

}  // namespace horomi
