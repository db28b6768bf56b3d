// Another program as a child process of a test: its own working folder, extra environment
// variables on top of the test's, its output in a file; killed when the object goes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quarlo_test {

class ChildProcess {
 public:
  // Starts argv[0] (a path) with its arguments in `dir`; stdout and stderr go to `output`.
  ChildProcess(const std::vector<std::string>& argv, const std::string& dir,
               const std::map<std::string, std::string>& env, const std::string& output) {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      if (!std::freopen(output.c_str(), "w", stdout) || dup2(1, 2) < 0) _exit(126);
      for (const auto& [name, value] : env) setenv(name.c_str(), value.c_str(), 1);
      std::vector<char*> args;
      for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
  }
  ~ChildProcess() {
    if (pid_ > 0 && !status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }

  bool Running() {
    Reap(WNOHANG);
    return pid_ > 0 && !status_;
  }

  // The exit code (128 + signal number after a signal), or nullopt while it still runs after
  // `ms` milliseconds.
  std::optional<int> Wait(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (Running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return status_;
  }

 private:
  void Reap(int flags) {
    if (pid_ <= 0 || status_) return;
    int status = 0;
    if (waitpid(pid_, &status, flags) != pid_) return;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }

  pid_t pid_ = -1;
  std::optional<int> status_;
};

}  // namespace quarlo_test
