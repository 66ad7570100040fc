// Times several framepoke binaries on one workload, interleaved:
//   interleave CYCLES OUTPUT BINARY... -- ARGUMENT...
// runs `BINARY -o OUTPUT ARGUMENT...` for every binary once per cycle, in an
// order shuffled anew each cycle, after one warm-up run each. A load change
// on a shared machine thus hits all binaries alike instead of the one whose
// turn it is, as with back-to-back series. Prints, per binary, the median
// wall and CPU (user + system) time and the median of the per-cycle ratio to
// the first binary, with its interquartile range: a paired figure that stays
// steady where the times themselves drift.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct sample {
  double wall_ms;
  double cpu_ms;
};

double now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double ms_of(const timeval& t) {
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// Runs one command with its standard output on /dev/null.
sample run(const std::vector<std::string>& command) {
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const double start = now_ms();
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
    std::perror(argv[0]);
    std::exit(2);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double wall = now_ms() - start;
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "interleave: %s failed\n", argv[0]);
    std::exit(2);
  }
  return {wall, ms_of(usage.ru_utime) + ms_of(usage.ru_stime)};
}

double quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  const double at = q * static_cast<double>(values.size() - 1);
  const auto low = static_cast<std::size_t>(at);
  const std::size_t high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (at - static_cast<double>(low));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr, "usage: interleave CYCLES OUTPUT BINARY... -- ARGUMENT...\n");
    return 2;
  }
  const int cycles = std::atoi(argv[1]);
  const std::string output = argv[2];
  std::vector<std::string> binaries;
  int i = 3;
  for (; i < argc && std::string(argv[i]) != "--"; ++i) binaries.push_back(argv[i]);
  if (binaries.empty() || i == argc || cycles < 1) {
    std::fprintf(stderr, "usage: interleave CYCLES OUTPUT BINARY... -- ARGUMENT...\n");
    return 2;
  }
  std::vector<std::vector<std::string>> commands;
  for (const std::string& binary : binaries) {
    std::vector<std::string> command = {binary, "-o", output};
    command.insert(command.end(), argv + i + 1, argv + argc);
    commands.push_back(command);
  }

  for (const auto& command : commands) run(command);
  std::vector<std::vector<sample>> samples(commands.size());
  std::vector<std::size_t> order(commands.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::mt19937 random(1);
  for (int cycle = 0; cycle < cycles; ++cycle) {
    std::shuffle(order.begin(), order.end(), random);
    for (std::size_t k : order) samples[k].push_back(run(commands[k]));
  }

  std::printf("%-40s %9s %9s %22s %22s\n", "binary", "wall ms", "CPU ms", "wall / first [IQR]",
              "CPU / first [IQR]");
  for (std::size_t k = 0; k < commands.size(); ++k) {
    std::vector<double> wall, cpu, wall_ratio, cpu_ratio;
    for (int c = 0; c < cycles; ++c) {
      const sample& s = samples[k][static_cast<std::size_t>(c)];
      const sample& first = samples[0][static_cast<std::size_t>(c)];
      wall.push_back(s.wall_ms);
      cpu.push_back(s.cpu_ms);
      wall_ratio.push_back(s.wall_ms / first.wall_ms);
      cpu_ratio.push_back(first.cpu_ms > 0 ? s.cpu_ms / first.cpu_ms : 1.0);
    }
    std::string name = binaries[k];
    if (name.size() > 40) name = "..." + name.substr(name.size() - 37);
    std::printf("%-40s %9.2f %9.2f", name.c_str(), quantile(wall, 0.5), quantile(cpu, 0.5));
    if (k == 0) {
      std::printf("\n");
      continue;
    }
    std::printf("   %6.3f [%5.3f-%5.3f]   %6.3f [%5.3f-%5.3f]\n", quantile(wall_ratio, 0.5),
                quantile(wall_ratio, 0.25), quantile(wall_ratio, 0.75), quantile(cpu_ratio, 0.5),
                quantile(cpu_ratio, 0.25), quantile(cpu_ratio, 0.75));
  }
  return 0;
}
