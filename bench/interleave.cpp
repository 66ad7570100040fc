// Times several framepoke binaries on one workload, interleaved:
//   interleave CYCLES FOLDER BINARY... [floor=ROUTINES] -- ARGUMENT...
// runs `BINARY -o FOLDER/out<k>.asm ARGUMENT...` for every binary (the k-th
// from 1) once per cycle, in an order shuffled anew each cycle, after one
// warm-up run each. A load change on a shared machine thus hits all
// binaries alike instead of the one whose turn it is, as with back-to-back
// series. Each binary writes a file of its own: a run that empties a file
// whose writeback another binary left in flight would wait for it, and pay
// for the other. Prints, per binary, the median wall and CPU (user +
// system) time and the median of the per-cycle ratio to the first binary,
// with its interquartile range: a paired figure that stays steady where the
// times themselves drift.
//
// floor=ROUTINES adds the workload's I/O floor, timed in the same cycles:
// `cat ARGUMENT... > /dev/null`, then FOLDER/floor.asm emptied in an open of
// its own and `cat ROUTINES >> FOLDER/floor.asm`, ROUTINES being a finished
// output of the workload. The ARGUMENTs must then be file names only. Every
// binary's ratio to the floor is printed as well.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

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

// Runs one command with its standard output on /dev/null, or appended to
// `append_to`.
sample run(const std::vector<std::string>& command, const std::string& append_to = "") {
  std::vector<char*> argv;
  for (const std::string& a : command) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (append_to.empty())
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 1, append_to.c_str(), O_WRONLY | O_APPEND, 0);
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

// A cat found in PATH, for posix_spawn, which does not search.
std::string cat_path() {
  for (const char* folder : {"/usr/bin", "/bin"}) {
    const std::string path = std::string(folder) + "/cat";
    if (access(path.c_str(), X_OK) == 0) return path;
  }
  std::fprintf(stderr, "interleave: no cat in /usr/bin or /bin\n");
  std::exit(2);
}

// The I/O floor: the inputs read once, the routines written once into a
// file emptied in an open of its own, which is timed with them.
sample run_floor(const std::vector<std::string>& read_inputs,
                 const std::vector<std::string>& write_routines, const std::string& output) {
  const double start = now_ms();
  const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) {
    std::perror(output.c_str());
    std::exit(2);
  }
  close(fd);
  const sample read = run(read_inputs);
  const sample write = run(write_routines, output);
  return {now_ms() - start, read.cpu_ms + write.cpu_ms};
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
  const char* usage = "usage: interleave CYCLES FOLDER BINARY... [floor=ROUTINES] -- ARGUMENT...\n";
  if (argc < 5) {
    std::fprintf(stderr, "%s", usage);
    return 2;
  }
  const int cycles = std::atoi(argv[1]);
  const std::string folder = argv[2];
  std::vector<std::string> binaries;
  std::string floor_routines;
  int i = 3;
  for (; i < argc && std::string(argv[i]) != "--"; ++i) {
    const std::string word = argv[i];
    if (word.rfind("floor=", 0) == 0)
      floor_routines = word.substr(6);
    else
      binaries.push_back(word);
  }
  if (binaries.empty() || i == argc || cycles < 1) {
    std::fprintf(stderr, "%s", usage);
    return 2;
  }
  std::vector<std::vector<std::string>> commands;
  for (std::size_t k = 0; k < binaries.size(); ++k) {
    std::vector<std::string> command = {binaries[k], "-o",
                                        folder + "/out" + std::to_string(k + 1) + ".asm"};
    command.insert(command.end(), argv + i + 1, argv + argc);
    commands.push_back(command);
  }
  const bool floor = !floor_routines.empty();
  std::vector<std::string> read_inputs = {cat_path()};
  read_inputs.insert(read_inputs.end(), argv + i + 1, argv + argc);
  const std::vector<std::string> write_routines = {cat_path(), floor_routines};
  const std::string floor_output = folder + "/floor.asm";
  // The floor runs as the entry after the binaries.
  const std::size_t entries = commands.size() + (floor ? 1 : 0);
  auto run_entry = [&](std::size_t k) {
    return k < commands.size() ? run(commands[k])
                               : run_floor(read_inputs, write_routines, floor_output);
  };

  for (std::size_t k = 0; k < entries; ++k) run_entry(k);
  std::vector<std::vector<sample>> samples(entries);
  std::vector<std::size_t> order(entries);
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
  std::mt19937 random(1);
  for (int cycle = 0; cycle < cycles; ++cycle) {
    std::shuffle(order.begin(), order.end(), random);
    for (std::size_t k : order) samples[k].push_back(run_entry(k));
  }
  if (floor) binaries.push_back("I/O floor (cat)");

  std::printf("%-40s %9s %9s %22s %22s\n", "binary", "wall ms", "CPU ms", "wall / first [IQR]",
              "CPU / first [IQR]");
  for (std::size_t k = 0; k < entries; ++k) {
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
  if (floor) {
    std::printf("\n%-40s %22s\n", "binary", "wall / I/O floor [IQR]");
    for (std::size_t k = 0; k < commands.size(); ++k) {
      std::vector<double> ratio;
      for (int c = 0; c < cycles; ++c)
        ratio.push_back(samples[k][static_cast<std::size_t>(c)].wall_ms /
                        samples[commands.size()][static_cast<std::size_t>(c)].wall_ms);
      std::string name = binaries[k];
      if (name.size() > 40) name = "..." + name.substr(name.size() - 37);
      std::printf("%-40s    %6.3f [%5.3f-%5.3f]\n", name.c_str(), quantile(ratio, 0.5),
                  quantile(ratio, 0.25), quantile(ratio, 0.75));
    }
  }
  return 0;
}
