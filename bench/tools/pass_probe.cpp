// Measures whole passes of the built program as a process, for bench/run.sh.
//
//   pass_probe stream RUNS PROGRAM DIRECTORY ANSWERS
//     RUNS passes with standard input from ANSWERS and output to /dev/null:
//     the median and fastest wall time and the peak resident set size.
//   pass_probe pty PROGRAM DIRECTORY ANSWERS [RAW]
//     One pass in a pseudo-terminal of 80 × 25 (TERM=xterm-256color), the
//     answers typed key by key, each key only once the program is blocked
//     reading the terminal: the bytes the program wrote, its CPU time and its
//     peak resident set size.  With RAW, the bytes are also saved there.
//
// PROGRAM runs in DIRECTORY.  Results are printed as "name value" lines; the
// exit status is 1 when a pass does not end with status 0.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double cpuMilliseconds(const rusage& usage) {
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return ms(usage.ru_utime) + ms(usage.ru_stime);
}

[[noreturn]] void die(const std::string& what) {
  std::cerr << "pass_probe: " << what << ": " << std::strerror(errno) << '\n';
  std::exit(2);
}

// In the child: enter the directory and become the program.
[[noreturn]] void execProgram(const std::string& program, const std::string& directory) {
  if (::chdir(directory.c_str()) == 0) ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
  std::fprintf(stderr, "pass_probe: cannot run %s in %s: %s\n", program.c_str(), directory.c_str(),
               std::strerror(errno));
  ::_exit(127);
}

struct Ended {
  int status = 0;
  rusage usage{};
  bool normally() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

Ended waitFor(pid_t pid) {
  Ended ended;
  while (::wait4(pid, &ended.status, 0, &ended.usage) < 0)
    if (errno != EINTR) die("wait4");
  return ended;
}

void describe(const Ended& ended) {
  if (WIFEXITED(ended.status))
    std::cerr << "pass_probe: the program exited with status " << WEXITSTATUS(ended.status) << '\n';
  else if (WIFSIGNALED(ended.status))
    std::cerr << "pass_probe: the program ended on signal " << WTERMSIG(ended.status) << '\n';
}

int streamPasses(int runs, const std::string& program, const std::string& directory, const std::string& answers) {
  std::vector<double> walls;
  long peakKilobytes = 0;
  double cpuTotal = 0;
  for (int run = 0; run < runs; ++run) {
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) die("fork");
    if (pid == 0) {
      const int in = ::open(answers.c_str(), O_RDONLY);
      const int out = ::open("/dev/null", O_WRONLY);
      if (in < 0 || out < 0 || ::dup2(in, STDIN_FILENO) < 0 || ::dup2(out, STDOUT_FILENO) < 0) ::_exit(127);
      execProgram(program, directory);
    }
    const Ended ended = waitFor(pid);
    walls.push_back(millisecondsSince(start));
    if (!ended.normally()) {
      describe(ended);
      return 1;
    }
    peakKilobytes = std::max(peakKilobytes, ended.usage.ru_maxrss);
    cpuTotal += cpuMilliseconds(ended.usage);
  }
  std::sort(walls.begin(), walls.end());
  std::printf("stream_runs %d\n", runs);
  std::printf("stream_wall_ms_median %.1f\n", walls[walls.size() / 2]);
  std::printf("stream_wall_ms_min %.1f\n", walls.front());
  std::printf("stream_cpu_ms_mean %.1f\n", cpuTotal / runs);
  std::printf("stream_peak_rss_kb %ld\n", peakKilobytes);
  return 0;
}

// Whether the process sleeps in a read of its standard input (or a poll on
// it): it has drawn everything and waits for the next key.  Unknown where
// /proc does not show system calls.
enum class KeyWait { Waiting, Busy, Unknown };

KeyWait keyWaitOf(pid_t pid) {
  const std::string base = "/proc/" + std::to_string(pid);
  std::ifstream syscall(base + "/syscall");
  long number = -1;
  std::string firstArgument;
  if (!(syscall >> number >> firstArgument)) return KeyWait::Unknown;
  std::ifstream stat(base + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return KeyWait::Busy;
  const auto close = line.rfind(')');
  if (close == std::string::npos || close + 2 >= line.size() || line[close + 2] != 'S') return KeyWait::Busy;
  constexpr long Read = 0, Poll = 7, Select = 23, PSelect6 = 270, PPoll = 271;
  if (number == Read) return firstArgument == "0x0" ? KeyWait::Waiting : KeyWait::Busy;
  const bool polling = number == Poll || number == Select || number == PSelect6 || number == PPoll;
  return polling ? KeyWait::Waiting : KeyWait::Busy;
}

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) die("open " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The keys of an answer file: each line's characters, then Enter (CR).
std::string keystrokes(const std::string& answers) {
  std::string keys;
  for (char c : answers) keys += c == '\n' ? '\r' : c;
  return keys;
}

int ptyPass(const std::string& program, const std::string& directory, const std::string& answers,
            const std::string& rawPath) {
  std::ofstream raw;
  if (!rawPath.empty()) {
    raw.open(rawPath, std::ios::binary);
    if (!raw) die("create " + rawPath);
  }
  const std::string keys = keystrokes(readWhole(answers));
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const auto start = Clock::now();
  const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) die("forkpty");
  if (pid == 0) {
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LC_CTYPE", "C.UTF-8", 1);
    ::unsetenv("LC_ALL");
    execProgram(program, directory);
  }

  constexpr auto KeyTimeout = std::chrono::seconds(5);
  constexpr auto PassTimeout = std::chrono::seconds(60);
  std::size_t bytes = 0, sent = 0;
  bool outputSinceKey = true;  // the first key waits for the first prompt only
  int keysWithoutOutput = 0;
  constexpr auto QuietWhenUnknown = std::chrono::milliseconds(300);
  auto lastKey = Clock::now(), lastOutput = Clock::now();
  char buffer[65536];
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    const int ready = ::poll(&fd, 1, 1);
    if (ready < 0 && errno != EINTR) die("poll");
    if (ready > 0) {
      const ssize_t got = ::read(master, buffer, sizeof buffer);
      if (got > 0) {
        bytes += static_cast<std::size_t>(got);
        if (raw.is_open()) raw.write(buffer, got);
        outputSinceKey = true;
        lastOutput = Clock::now();
        continue;
      }
      if (got < 0 && errno == EINTR) continue;
      break;  // EIO: the program has ended and closed the terminal
    }
    if (Clock::now() - start > PassTimeout) {
      std::cerr << "pass_probe: the pass took longer than 60 s\n";
      ::kill(pid, SIGKILL);
      break;
    }
    // Without /proc's view the program counts as waiting once it has been
    // silent for a while.
    const KeyWait wait = keyWaitOf(pid);
    const bool silent = Clock::now() - lastOutput > QuietWhenUnknown;
    if (wait == KeyWait::Busy || (wait == KeyWait::Unknown && !silent)) continue;
    // A key gets the program going again, but the terminal may hand it over a
    // moment later: wait for the output it causes (a key that draws nothing
    // is given up on after KeyTimeout).
    const bool keyTimedOut = Clock::now() - lastKey > KeyTimeout;
    if (!outputSinceKey && !keyTimedOut) continue;
    if (!outputSinceKey) ++keysWithoutOutput;
    if (sent == keys.size()) {
      std::cerr << "pass_probe: the program asks for more than the answers hold\n";
      ::kill(pid, SIGKILL);
      break;
    }
    if (::write(master, &keys[sent], 1) != 1) die("write a key");
    ++sent;
    outputSinceKey = false;
    lastKey = Clock::now();
  }
  const Ended ended = waitFor(pid);
  ::close(master);
  std::printf("pty_bytes %zu\n", bytes);
  std::printf("pty_keys_sent %zu of %zu\n", sent, keys.size());
  std::printf("pty_keys_without_output %d\n", keysWithoutOutput);
  std::printf("pty_wall_ms %.1f\n", millisecondsSince(start));
  std::printf("pty_cpu_ms %.1f\n", cpuMilliseconds(ended.usage));
  std::printf("pty_peak_rss_kb %ld\n", ended.usage.ru_maxrss);
  if (!ended.normally()) {
    describe(ended);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 5 && args[0] == "stream") {
    const int runs = std::atoi(args[1].c_str());
    if (runs < 1) {
      std::cerr << "pass_probe: RUNS must be at least 1\n";
      return 2;
    }
    return streamPasses(runs, args[2], args[3], args[4]);
  }
  if ((args.size() == 4 || args.size() == 5) && args[0] == "pty")
    return ptyPass(args[1], args[2], args[3], args.size() == 5 ? args[4] : "");
  std::cerr << "usage: pass_probe stream RUNS PROGRAM DIRECTORY ANSWERS\n"
               "       pass_probe pty PROGRAM DIRECTORY ANSWERS [RAW]\n";
  return 2;
}
