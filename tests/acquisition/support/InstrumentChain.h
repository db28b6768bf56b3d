// The instrument behind the driver library for end-to-end runs and benchmarks: the boardsim
// program with a chosen board set (its commands written to its standard input) and the real
// primary configured for those boards, each a child process in a folder of its own with its
// output in a file there. They use the fixed ports, so the
// program runs in a network namespace of its own (tests/netns-run).
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/SocketIo.h"

namespace acq_test {

class InstrumentChain {
 public:
  // boardsim with `boardsimArgs` (its --boards among them) for `boards` boards at 127.0.0.2
  // onwards, and primary configured for them; both started in `dir`.
  InstrumentChain(std::string dir, int boards, std::vector<std::string> boardsimArgs)
      : dir_(std::move(dir)), boards_(boards), boardsimArgs_(std::move(boardsimArgs)) {}
  ~InstrumentChain() {
    if (toBoardsim_ >= 0) close(toBoardsim_);
    Stop(primary_);
    Stop(boardsim_);
  }
  InstrumentChain(const InstrumentChain&) = delete;
  InstrumentChain& operator=(const InstrumentChain&) = delete;

  // Starts both and waits until the simulator is ready and primary accepts clients; false with
  // the reason in *error otherwise.
  bool Start(const std::string& boardsimBin, const std::string& primaryBin, std::string* error) {
    return StartBoardsim(boardsimBin, error) && StartPrimary(primaryBin, error);
  }

  // boardsim alone, waited for until ready (also again after StopBoardsim).
  bool StartBoardsim(const std::string& boardsimBin, std::string* error) {
    std::vector<std::string> args = boardsimArgs_;
    int commands[2];
    if (pipe(commands) != 0) {
      *error = "no pipe for boardsim's commands";
      return false;
    }
    if (toBoardsim_ >= 0) close(toBoardsim_);
    boardsim_ = Spawn(boardsimBin, args, dir_ + "/boardsim.out", commands[0]);
    close(commands[0]);
    toBoardsim_ = commands[1];
    replyFrom_ = 0;
    fcntl(toBoardsim_, F_SETFD, FD_CLOEXEC);
    signal(SIGPIPE, SIG_IGN);  // a command to a boardsim that died fails instead of killing the test
    if (!WaitFor([&] { return Output("boardsim.out").find("boardsim: ready") != std::string::npos; },
                 boardsim_)) {
      *error = "boardsim did not start (" + (ended_.empty() ? "not ready" : ended_) + "):\n" +
               Output("boardsim.out");
      return false;
    }
    return true;
  }

  // primary alone (its configuration for the boards written first), waited for until it
  // accepts clients; also again after StopPrimary.
  bool StartPrimary(const std::string& primaryBin, std::string* error) {
    std::ofstream ini(dir_ + "/primary.ini");
    for (int b = 0; b < boards_; ++b) ini << "Board 127.0.0." << b + 2 << "\n";
    ini << "LogLevel 0x800\n";
    ini.close();
    primary_ = Spawn(primaryBin, {}, dir_ + "/primary.out");
    if (!WaitFor([] { return Accepting(47100); }, primary_)) {
      *error = "primary did not start (" + (ended_.empty() ? "no answer on its port" : ended_) +
               "):\n" + Output("primary.out");
      return false;
    }
    return true;
  }

  // Kill the one process (SIGKILL, as a crash or a power cut would) and reap it.
  void StopPrimary() { Stop(primary_); }
  void StopBoardsim() { Stop(boardsim_); }

  // Waits until primary has opened the data connection of each of the first `boards` boards
  // (boardsim without --quiet), the last step of a board's initialisation.
  bool WaitForBoardsRunning(int boards, int ms = 20000) {
    const bool done = WaitFor(
        [&] {
          const std::string out = Output("boardsim.out");
          for (int b = 0; b < boards; ++b) {
            if (out.find("board " + std::to_string(b) + ": data connection accepted") == std::string::npos) {
              return false;
            }
          }
          return true;
        },
        primary_, ms);
    // The board enters its running state right after the connection.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    return done;
  }

  // A command line to boardsim (see boardsim --help) and its one-line reply ("ok ...",
  // "error: ..."), or a text in parentheses when none came.
  std::string Say(const std::string& command, int ms = 5000) {
    const std::string line = command + "\n";
    if (toBoardsim_ < 0 || write(toBoardsim_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
      return "(not sent: " + command + ")";
    }
    std::string reply;
    if (!WaitFor([&] { return NextReply(&reply); }, boardsim_, ms)) return "(no reply to " + command + ")";
    return reply;
  }

  // How the last child seen ending ended ("primary was ended by signal 11"); "" while none did.
  const std::string& Ended() const { return ended_; }

  // How often `text` stands in a child's output so far.
  size_t Count(const std::string& name, const std::string& text) const {
    const std::string out = Output(name);
    size_t n = 0;
    for (size_t at = out.find(text); at != std::string::npos; at = out.find(text, at + text.size())) ++n;
    return n;
  }

  // What a child wrote so far ("boardsim.out", "primary.out").
  std::string Output(const std::string& name) const {
    std::ifstream in(dir_ + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  // The next reply line of boardsim after the last one taken.
  bool NextReply(std::string* reply) {
    const std::string out = Output("boardsim.out");
    for (size_t at = replyFrom_, end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) {
      const std::string line = out.substr(at, end - at);
      if (line.rfind("ok", 0) == 0 || line.rfind("error", 0) == 0) {
        replyFrom_ = end + 1;
        *reply = line;
        return true;
      }
    }
    return false;
  }

  // The child's standard input is `input` (/dev/null when -1).
  pid_t Spawn(const std::string& program, const std::vector<std::string>& args, const std::string& out,
              int input = -1) {
    const pid_t pid = fork();
    if (pid == 0) {
      const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int in = input >= 0 ? input : open("/dev/null", O_RDONLY);
      if (fd < 0 || in < 0 || chdir(dir_.c_str()) != 0) _exit(126);
      dup2(in, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      setenv("PRIMARY_SERIAL_DIR", dir_.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    return pid;
  }

  static bool Accepting(int port) {
    const int fd = quarlo_test::ConnectLoopback(port);
    if (fd < 0) return false;
    close(fd);
    return true;
  }

  // Waits for `ready` while `child` runs. A child seen ending is reaped, forgotten (so that no
  // later kill reaches a process that took over its number) and how it ended kept for Ended().
  template <typename Pred>
  bool WaitFor(Pred ready, pid_t& child, int ms = 20000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      if (ready()) return true;
      if (child <= 0) return false;
      int status = 0;
      if (waitpid(child, &status, WNOHANG) == child) {
        ended_ = std::string(child == primary_ ? "primary" : "boardsim") +
                 (WIFSIGNALED(status) ? " was ended by signal " + std::to_string(WTERMSIG(status))
                                      : " exited with status " + std::to_string(WEXITSTATUS(status)));
        child = -1;
        return ready();
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return ready();
  }

  static void Stop(pid_t& pid) {
    if (pid <= 0) return;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    pid = -1;
  }

  std::string dir_;
  int boards_;
  std::vector<std::string> boardsimArgs_;
  pid_t boardsim_ = -1;
  pid_t primary_ = -1;
  int toBoardsim_ = -1;   // boardsim's standard input
  size_t replyFrom_ = 0;  // where the next reply is looked for in boardsim.out
  std::string ended_;
};

}  // namespace acq_test
