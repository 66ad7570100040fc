#include "run_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "run_emulator.h"

extern char** environ;

namespace fs = std::filesystem;

std::optional<fs::path> find_in_path(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (dir.empty()) continue;
    const fs::path candidate = fs::path(dir) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

bool tool_exists(const std::string& name) { return find_in_path(name).has_value(); }

const std::vector<std::string>& emulator() {
  static const std::vector<std::string> words = [] {
    std::vector<std::string> list;
    for (const char* const* word = framepoke_emulator; *word; ++word) list.emplace_back(*word);
    return list;
  }();
  return words;
}

std::string skip_under_emulator(const std::string& why) {
  if (emulator().empty()) return {};
  return "not under " + fs::path(emulator().front()).filename().string() + ": " + why;
}

namespace {

// What setpriv needs to start a program as nobody, with no groups of root's.
const std::vector<std::string> as_nobody = {"setpriv", "--reuid=65534", "--regid=65534",
                                            "--clear-groups"};

bool running_as_root() { return geteuid() == 0; }

// A copy of `binary` that nobody can read. setpriv looks the program up
// while it still holds root's capabilities, so a program started directly
// is found wherever the build lies; an emulator opens the program only
// later, as nobody, and cannot read one below a folder such as /root
// (mode 0700). One copy per binary and test process, removed at exit.
std::string readable_by_nobody(const std::string& binary) {
  struct copies {
    fs::path dir;
    std::vector<std::pair<std::string, std::string>> made;
    ~copies() {
      std::error_code ec;
      if (!dir.empty()) fs::remove_all(dir, ec);
    }
  };
  static copies kept;
  for (const auto& [from, to] : kept.made)
    if (from == binary) return to;
  std::error_code ec;
  if (kept.dir.empty()) {
    std::string pattern = (fs::temp_directory_path(ec) / "framepoke-bin-XXXXXX").string();
    if (!mkdtemp(pattern.data())) return binary;
    kept.dir = pattern;
    fs::permissions(kept.dir, fs::perms::others_exec | fs::perms::group_exec,
                    fs::perm_options::add, ec);
  }
  const fs::path copy = kept.dir / fs::path(binary).filename();
  if (!fs::copy_file(binary, copy, fs::copy_options::overwrite_existing, ec)) return binary;
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec,
                  ec);
  kept.made.emplace_back(binary, copy.string());
  return copy.string();
}

// The child's environment: the test's own, changed as `options` say.
std::vector<std::string> environment_of(const run_options& options) {
  auto changed = [&](std::string_view entry) {
    const std::string_view name = entry.substr(0, entry.find('='));
    for (const std::string& unset : options.unset_environment)
      if (name == unset) return true;
    for (const auto& [set, value] : options.environment)
      if (name == set) return true;
    return false;
  };
  std::vector<std::string> entries;
  for (char** entry = environ; *entry; ++entry)
    if (!changed(*entry)) entries.emplace_back(*entry);
  for (const auto& [name, value] : options.environment) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Starts `words` with the program file `file`. Everything the child needs
// is made before the fork: a test may have threads running, and the child
// calls only what is safe between fork and exec.
started_run start(const fs::path& folder, const std::string& file, std::vector<std::string> words,
                  const run_options& options) {
  started_run run;
  run.capture_dir = options.capture_dir;
  if (run.capture_dir.empty()) {
    std::string pattern = (fs::temp_directory_path() / "framepoke-run-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
      ADD_FAILURE() << "cannot make a folder for the console of a run: " << std::strerror(errno);
      return run;
    }
    run.capture_dir = pattern;
    run.own_capture_dir = true;
  }
  std::string program = file;
  if (program.find('/') == std::string::npos) {
    const std::optional<fs::path> found = find_in_path(program);
    if (!found) {
      ADD_FAILURE() << program << " is not in PATH";
      return run;
    }
    program = found->string();
  }
  const std::string out_path = (run.capture_dir / "stdout").string();
  const std::string err_path = (run.capture_dir / "stderr").string();
  const std::string stdout_path = options.stdout_path.empty() ? out_path : options.stdout_path;
  const int stdout_flags = O_WRONLY | O_CREAT | (options.stdout_appended ? O_APPEND : O_TRUNC);
  std::vector<std::string> environment = environment_of(options);
  const std::vector<char*> argv = pointers_to(words);
  const std::vector<char*> envp = pointers_to(environment);

  run.pid = fork();
  if (run.pid != 0) {
    if (run.pid < 0) ADD_FAILURE() << "fork failed: " << std::strerror(errno);
    return run;
  }
  if (chdir(folder.c_str()) != 0) _exit(126);
  const int in_fd = open("/dev/null", O_RDONLY);
  const int out_fd = open(stdout_path.c_str(), stdout_flags, 0644);
  const int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in_fd < 0 || out_fd < 0 || err_fd < 0) _exit(126);
  dup2(in_fd, 0);
  dup2(out_fd, 1);
  dup2(options.stderr_to_stdout ? out_fd : err_fd, 2);
  for (int fd = 3; fd < 1024; ++fd) close(fd);
  if (options.stdin_closed) close(0);
  if (options.stdout_closed) close(1);
  if (options.stderr_closed) close(2);
  // The test's own dispositions and mask must not leak into the run (it may
  // ignore SIGPIPE for a pipe writer, or hold off signals); SIGXFSZ at its
  // default as a shell leaves it, so that a write past the limit ends the
  // program unless it sees to that itself.
  for (int number = 1; number < NSIG; ++number) std::signal(number, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  if (options.file_size != RLIM_INFINITY) {
    const rlimit limit{options.file_size, options.file_size};
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  if (options.open_files != RLIM_INFINITY) {
    const rlimit limit{options.open_files, options.open_files};
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  alarm(options.time_limit);
  execve(program.c_str(), argv.data(), envp.data());
  _exit(127);
}

}  // namespace

started_run start_command(const fs::path& folder, std::vector<std::string> words,
                          const run_options& options) {
  std::vector<std::string> full = options.prefix;
  full.insert(full.end(), words.begin(), words.end());
  if (options.unprivileged && running_as_root()) {
    std::error_code ec;
    fs::permissions(folder, fs::perms::others_exec, fs::perm_options::add, ec);
    full.insert(full.begin(), as_nobody.begin(), as_nobody.end());
  }
  const std::string file = full.front();
  return start(folder, file, std::move(full), options);
}

outcome finish(const started_run& run) {
  outcome result;
  if (run.pid > 0) {
    int wstatus = 0;
    rusage usage{};
    while (wait4(run.pid, &wstatus, 0, &usage) < 0 && errno == EINTR) {
    }
    result.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + result.signal;
    result.max_rss_kib = usage.ru_maxrss;
  }
  if (run.capture_dir.empty()) return result;
  result.out = read_file(run.capture_dir / "stdout");
  result.err = read_file(run.capture_dir / "stderr");
  std::error_code ec;
  if (run.own_capture_dir) {
    fs::remove_all(run.capture_dir, ec);
  } else {
    fs::remove(run.capture_dir / "stdout", ec);
    fs::remove(run.capture_dir / "stderr", ec);
  }
  return result;
}

outcome run_command(const fs::path& folder, const std::vector<std::string>& words,
                    const run_options& options) {
  return finish(start_command(folder, words, options));
}

started_run start_in(const fs::path& folder, const std::vector<std::string>& args,
                     const run_options& options) {
  const bool as_nobody_run = options.unprivileged && running_as_root();
  std::string binary = options.binary.empty() ? FRAMEPOKE_BINARY : options.binary;
  if (as_nobody_run && !emulator().empty()) binary = readable_by_nobody(binary);
  // A prefix finds the program by its path; started directly, it gets its
  // file name as argv[0], as a shell gives it to a program found in PATH.
  const bool prefixed = !options.prefix.empty() || as_nobody_run;
  const std::string program_name = prefixed ? binary : fs::path(binary).filename().string();
  std::vector<std::string> words;
  if (!emulator().empty()) {
    // qemu-user hands the program the name given with -0 as its argv[0].
    words = emulator();
    words.insert(words.end(), {"-0", program_name, binary});
  } else {
    words.push_back(program_name);
  }
  words.insert(words.end(), args.begin(), args.end());
  if (!prefixed && emulator().empty()) return start(folder, binary, std::move(words), options);
  return start_command(folder, std::move(words), options);
}

outcome run_in(const fs::path& folder, const std::vector<std::string>& args,
               const run_options& options) {
  return finish(start_in(folder, args, options));
}

std::string shell_quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) {
    if (c == '\'')
      quoted += "'\\''";
    else
      quoted += c;
  }
  return quoted + "'";
}

outcome run_shell(const fs::path& folder, const std::string& command) {
  run_options joined;
  joined.stderr_to_stdout = true;
  joined.time_limit = 600;
  return run_command(folder, {"/bin/sh", "-c", command}, joined);
}

std::string unprivileged_run_problem() {
  if (!running_as_root() || tool_exists("setpriv")) return {};
  return "needs setpriv (Debian package util-linux) to run the program as nobody";
}

const std::vector<standard_stream_names> standard_streams = {
    {0, {"/dev/stdin", "/dev/fd/0"}},
    {1, {"/dev/stdout", "/dev/fd/1"}},
    {2, {"/dev/stderr", "/dev/fd/2"}},
};

run_options with_stream_closed(int number) {
  run_options options;
  options.stdin_closed = number == 0;
  options.stdout_closed = number == 1;
  options.stderr_closed = number == 2;
  return options;
}

void tool_test::SetUp() {
  std::string pattern = (fs::temp_directory_path() / "framepoke-test-XXXXXX").string();
  ASSERT_NE(nullptr, mkdtemp(pattern.data()));
  dir_ = pattern;
  write_file(dir_ / "a.bin", std::string(5, '\0'));
  write_file(dir_ / "b.bin", std::string("\x01\x02\x02\x00\x05", 5));
}

void tool_test::TearDown() {
  // Tests may take permissions away; give them back so everything goes.
  std::error_code ec;
  for (const auto& entry : fs::recursive_directory_iterator(dir_, ec))
    fs::permissions(entry.path(), fs::perms::owner_all,
                    fs::perm_options::add | fs::perm_options::nofollow, ec);
  fs::remove_all(dir_, ec);
}
