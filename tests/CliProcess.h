/*
 * Starts the command-line program in a child process and collects what it writes to standard
 * output and standard error through two pipes. The constructor spawns it, and from then on one
 * private read step, which polls both pipes together, feeds the public strings out and err. Those
 * strings grow only while waitForLines() or finish() runs, so a test calls one of them before
 * looking at the output. finish() also reaps the process, and RunCli() wraps the whole sequence
 * for tests that need only the result.
 */
#pragma once

// trevalon-cli run by a test in a process of its own, its output collected. No Qt.

#include <chrono>
#include <csignal>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class CliProcess {
public:
    // environment: variables set for the program on top of the test's own; standardOutput: a
    // file the program's standard output goes to instead of the test (such as /dev/full).
    explicit CliProcess(const std::vector<std::string>& arguments,
                        const std::map<std::string, std::string>& environment = {},
                        const char* standardOutput = nullptr) {
        int out[2], err[2];
        // Close-on-exec keeps the pipe ends out of the child. The copies that dup2 makes as
        // descriptors 1 and 2 lose the flag and survive the exec.
        if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
            throw std::runtime_error("no pipe");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (standardOutput)
            posix_spawn_file_actions_addopen(&actions, 1, standardOutput, O_WRONLY, 0);
        else
            posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_adddup2(&actions, err[1], 2);
        std::vector<std::string> words{TREVALON_CLI};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        // argv holds pointers into the strings of words, so words must be complete by now and must
        // not change until the spawn. The same goes for variables and envp below.
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        std::vector<std::string> variables;
        // An inherited variable that the test sets itself is left out, so its name appears once.
        // With PATH in environment, the entry "PATH=/bin" is skipped and the test's own value is
        // added after the loop.
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            if (!environment.count(entry.substr(0, entry.find('='))))
                variables.push_back(entry);
        }
        for (const auto& [name, value] : environment)
            variables.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (auto& v : variables)
            envp.push_back(v.data());
        envp.push_back(nullptr);
        // posix_spawn returns the error number instead of setting errno, which is why strerror
        // gets this value.
        const int failed =
            posix_spawn(&pid_, TREVALON_CLI, &actions, nullptr, argv.data(), envp.data());
        // The parent also gives up its write ends here. While it held them, the pipes would never
        // report end of file after the child had ended.
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        ::close(err[1]);
        out_ = out[0];
        err_ = err[0];
        if (failed != 0)
            throw std::runtime_error(std::string("cannot start the program: ") +
                                     std::strerror(failed));
    }
    ~CliProcess() {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        ::close(out_);
        ::close(err_);
    }
    // A copy would kill the same process and close the same descriptors a second time.
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // Reads until standard output holds this many lines or the time is up.
    bool waitForLines(std::size_t lines,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (LineCount(out) < lines) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            // A failed read ends the wait early, since it means the time is up or both outputs are
            // closed. The lines are then counted once more for the answer.
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count())))
                return LineCount(out) >= lines;
        }
        return true;
    }
    // Only sends the signal. The process still has to be reaped by finish(), so call this before
    // it.
    void signal(int number) { ::kill(pid_, number); }

    // Collects everything and waits for the end; the exit status, or -1 after a signal. A
    // program still running after the time limit is killed, so that a hang fails the test.
    int finish(std::chrono::milliseconds limit = std::chrono::seconds(60)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        int status = 0;
        for (;;) {
            // Reading between the checks keeps the pipes from filling up, which would block the
            // program in a write and make it look hung.
            readSome(50);
            if (::waitpid(pid_, &status, WNOHANG) == pid_)
                break;
            if (std::chrono::steady_clock::now() > end) {
                ::kill(pid_, SIGKILL);
                ::waitpid(pid_, &status, 0);
                err += "(killed: still running after the time limit)";
                break;
            }
        }
        // Output can still sit in the pipes after the process has ended. This drains it until both
        // are closed or a second passes with nothing new.
        while (readSome(1000)) {
        }
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return status_;
    }

    std::string out, err;

    // Counts newline characters, so an unfinished last line is left out: "a\nb" holds one line.
    static std::size_t LineCount(const std::string& text) {
        std::size_t n = 0;
        for (char c : text)
            n += c == '\n';
        return n;
    }

private:
    // False once both outputs are closed or nothing came within the time.
    bool readSome(int milliseconds) {
        pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
        const int open = (outOpen_ ? 1 : 0) + (errOpen_ ? 1 : 0);
        if (open == 0)
            return false;
        // poll ignores a negative descriptor, so a closed output no longer wakes it.
        if (!outOpen_)
            fds[0].fd = -1;
        if (!errOpen_)
            fds[1].fd = -1;
        if (::poll(fds, 2, milliseconds) <= 0)
            return false;
        char buffer[4096];
        for (int n = 0; n < 2; ++n) {
            // POLLHUP alone means the writer is gone and nothing is left. The read then returns 0,
            // and that marks the output closed.
            if (!(fds[n].revents & (POLLIN | POLLHUP)))
                continue;
            const ssize_t got = ::read(n == 0 ? out_ : err_, buffer, sizeof buffer);
            if (got <= 0)
                (n == 0 ? outOpen_ : errOpen_) = false;
            else
                (n == 0 ? out : err).append(buffer, static_cast<std::size_t>(got));
        }
        // True also when this round only found an output closed, so callers go on and read the
        // other one.
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    bool outOpen_ = true, errOpen_ = true;
    int status_ = -1;
};

struct CliResult {
    int status;
    std::string out, err;
};

// Runs the program to its end under the default time limit of finish(). The texts are copied into
// the result before the process object goes.
inline CliResult RunCli(const std::vector<std::string>& arguments,
                        const std::map<std::string, std::string>& environment = {},
                        const char* standardOutput = nullptr) {
    CliProcess process(arguments, environment, standardOutput);
    const int status = process.finish();
    return {status, process.out, process.err};
}
