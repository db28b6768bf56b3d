// One of our programs as a child process for the simulator's tests: its arguments, optionally a
// working folder and environment variables; its standard input written by the test, its
// standard output read line by line, or kept in a file for a program that logs much and is not
// read as it goes (a pipe nobody drains would stop it).
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace simtest {

class ChildProgram {
public:
    struct Options {
        std::string dir;                           // working folder (empty: the test's own)
        std::map<std::string, std::string> env;    // set on top of the test's environment
        std::string outputFile;                    // standard output and error go there
    };

    ChildProgram(const std::string& program, const std::vector<std::string>& args,
                 const Options& options = {})
        : outputFile_(options.outputFile) {
        int in[2], out[2] = {-1, -1};
        if (pipe(in) != 0 || (outputFile_.empty() && pipe(out) != 0)) return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            ::close(in[1]);
            if (!options.dir.empty() && chdir(options.dir.c_str()) != 0) _exit(126);
            if (!outputFile_.empty()) {
                if (!std::freopen(outputFile_.c_str(), "w", stdout) || dup2(1, 2) < 0) _exit(126);
            } else {
                dup2(out[1], 1);
                ::close(out[0]);
            }
            for (const auto& [name, value] : options.env) setenv(name.c_str(), value.c_str(), 1);
            std::vector<char*> argv;
            argv.push_back(const_cast<char*>(program.c_str()));
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        ::close(in[0]);
        toChild_ = in[1];
        if (out[0] >= 0) {
            ::close(out[1]);
            fromChild_ = out[0];
        }
    }
    ~ChildProgram() {
        if (toChild_ >= 0) ::close(toChild_);
        if (fromChild_ >= 0) ::close(fromChild_);
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    ChildProgram(const ChildProgram&) = delete;
    ChildProgram& operator=(const ChildProgram&) = delete;

    bool say(const std::string& line) {
        std::string l = line + "\n";
        return ::write(toChild_, l.data(), l.size()) == ssize_t(l.size());
    }
    // The next line of standard output, within the time (which leaves room for a sanitizer build
    // on a loaded machine: it only bounds a program that has stopped talking).
    bool line(std::string& out, int timeoutMs = 30000) {
        for (;;) {
            auto nl = buf_.find('\n');
            if (nl != std::string::npos) {
                out = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                return true;
            }
            pollfd pf{fromChild_, POLLIN, 0};
            if (fromChild_ < 0 || ::poll(&pf, 1, timeoutMs) <= 0) return false;
            char b[4096];
            ssize_t r = ::read(fromChild_, b, sizeof b);
            if (r <= 0) return false;
            buf_.append(b, size_t(r));
        }
    }
    bool lineStartingWith(const std::string& prefix, std::string& out) {
        while (line(out))
            if (out.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // A command line and its one-line reply.
    std::string ask(const std::string& command) {
        std::string reply;
        if (!say(command) || !line(reply)) return "(no reply to '" + command + "')";
        return reply;
    }
    // Everything written to the output file so far.
    std::string output() const {
        std::ifstream in(outputFile_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    int wait() {
        int st = 0;
        waitpid(pid_, &st, 0);
        reaped_ = true;
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }

private:
    pid_t pid_ = -1;
    int toChild_ = -1, fromChild_ = -1;
    bool reaped_ = false;
    std::string outputFile_;
    std::string buf_;
};

}  // namespace simtest
