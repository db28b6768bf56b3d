// The real primary as a child process for end-to-end tests: its own folder, chosen environment
// variables, its output in a file that the test reads line by line.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace quarlo_test {

class PrimaryChild {
public:
    // Starts `program` in `dir` (with a primary.ini of no boards) and the given environment
    // variables set on top of the test's own.
    PrimaryChild(const std::string& program, const std::string& dir,
                 const std::map<std::string, std::string>& env)
        : output_(dir + "/primary.out")
    {
        std::ofstream(dir + "/primary.ini") << "# no boards\n";
        pid_ = fork();
        if (pid_ == 0) {
            if (chdir(dir.c_str()) != 0)
                _exit(126);
            if (!std::freopen(output_.c_str(), "w", stdout) || dup2(1, 2) < 0)
                _exit(126);
            for (const auto& [name, value] : env)
                setenv(name.c_str(), value.c_str(), 1);
            execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    ~PrimaryChild()
    {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    PrimaryChild(const PrimaryChild&) = delete;
    PrimaryChild& operator=(const PrimaryChild&) = delete;

    bool Running() const
    {
        if (pid_ > 0 && !exited_ && waitpid(pid_, nullptr, WNOHANG) == pid_)
            exited_ = true;
        return pid_ > 0 && !exited_;
    }

    // Everything primary printed so far.
    std::string Output() const
    {
        std::ifstream in(output_);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Waits until a line of the output ends with `ending` (a whole line when `whole`); false
    // after `ms` or when primary ended.
    bool WaitForLine(const std::string& ending, int ms = 15000, bool whole = true) const
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        do {
            std::istringstream text(Output());
            for (std::string l; std::getline(text, l);)
                if (whole ? l == ending
                          : l.size() >= ending.size() && l.compare(l.size() - ending.size(), ending.size(), ending) == 0)
                    return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        } while (std::chrono::steady_clock::now() < deadline && Running());
        return false;
    }

private:
    std::string output_;
    pid_t pid_ = -1;
    mutable bool exited_ = false;
};

} // namespace quarlo_test
