// Runs a command several times as a process, for bench/run.sh's measurements
// of the command line and of R at size:
//
//   run_probe RUNS OUTPUT COMMAND [ARGUMENT…]
//
// Standard output goes to OUTPUT (the last run's; /dev/null to drop it),
// standard error is the probe's.  Prints "name value" lines: the median and
// fastest wall time and the peak resident set size (the largest of the
// runs', from wait4) and the new pages the command touched (its minor page
// faults, the largest of the runs'; with transparent huge pages one fault
// may stand for 2 MB).  The exit status is 1 when a run does not end with
// status 0.
//
//   run_probe --small-pages RUNS OUTPUT COMMAND [ARGUMENT…]
//
// runs the command without transparent huge pages (PR_SET_THP_DISABLE), so
// that every minor fault is one 4 KiB page first touched: new_pages_kb is
// then the new memory the run touched, freed or not.
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  const bool smallPages = argc > 1 && std::strcmp(argv[1], "--small-pages") == 0;
  if (smallPages) {
    --argc;
    ++argv;
  }
  if (argc < 4 || std::atoi(argv[1]) < 1) {
    std::fprintf(stderr, "usage: run_probe [--small-pages] RUNS OUTPUT COMMAND [ARGUMENT...]\n");
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  std::vector<double> walls;
  long peakKilobytes = 0, minorFaults = 0;
  for (int run = 0; run < runs; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) {
      std::perror("run_probe: fork");
      return 2;
    }
    if (pid == 0) {
      const int out = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || ::dup2(out, STDOUT_FILENO) < 0) ::_exit(126);
      if (smallPages && ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) ::_exit(126);
      ::execvp(argv[3], argv + 3);
      std::fprintf(stderr, "run_probe: cannot run %s: %s\n", argv[3], std::strerror(errno));
      ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    while (::wait4(pid, &status, 0, &usage) < 0)
      if (errno != EINTR) {
        std::perror("run_probe: wait4");
        return 2;
      }
    walls.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    peakKilobytes = std::max(peakKilobytes, usage.ru_maxrss);
    minorFaults = std::max(minorFaults, usage.ru_minflt);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "run_probe: %s did not end with status 0\n", argv[3]);
      return 1;
    }
  }
  std::sort(walls.begin(), walls.end());
  std::printf("runs %d\n", runs);
  std::printf("wall_ms_median %.1f\n", walls[walls.size() / 2]);
  std::printf("wall_ms_min %.1f\n", walls.front());
  std::printf("peak_rss_kb %ld\n", peakKilobytes);
  std::printf("minor_faults %ld\n", minorFaults);
  if (smallPages) std::printf("new_pages_kb %ld\n", minorFaults * (::sysconf(_SC_PAGESIZE) / 1024));
  return 0;
}
