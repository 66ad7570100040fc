#include "run_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "run_emulator.h"

namespace fs = std::filesystem;

const std::string example_a =
    "a_bin_to_b_bin:\n"
    "    lda #$01\n"
    "    sta INFILE_SRC+$0000\n"
    "    lda #$02\n"
    "    sta INFILE_SRC+$0001\n"
    "    sta INFILE_SRC+$0002\n"
    "    lda #$05\n"
    "    sta INFILE_SRC+$0004\n"
    "    rts\n";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  std::ofstream(path, std::ios::binary) << bytes;
}

bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci && std::string(ci) == "true";
}

bool tool_exists(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((fs::path(dir) / name).c_str(), X_OK) == 0) return true;
  return false;
}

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

std::vector<std::string> program_command(const std::vector<std::string>& args,
                                         const std::string& program_name,
                                         const std::string& binary) {
  std::vector<std::string> words;
  if (!emulator().empty()) {
    // qemu-user hands the program the name given with -0 as its argv[0].
    words = emulator();
    words.insert(words.end(),
                 {"-0", program_name, binary.empty() ? std::string(FRAMEPOKE_BINARY) : binary});
  } else {
    words.push_back(program_name);
  }
  words.insert(words.end(), args.begin(), args.end());
  return words;
}

outcome run_in(const fs::path& folder, const std::vector<std::string>& args,
               const run_options& options) {
  const fs::path out_path = folder / ".stdout";
  const fs::path err_path = folder / ".stderr";
  std::vector<std::string> words = options.prefix;
  const std::string binary = options.binary.empty() ? FRAMEPOKE_BINARY : options.binary;
  const std::vector<std::string> program = program_command(
      args, options.prefix.empty() ? fs::path(binary).filename().string() : binary, binary);
  words.insert(words.end(), program.begin(), program.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    int in_fd = open("/dev/null", O_RDONLY);
    const std::string stdout_path =
        options.stdout_path.empty() ? out_path.string() : options.stdout_path;
    int out_fd = open(stdout_path.c_str(),
                      O_WRONLY | O_CREAT | (options.stdout_appended ? O_APPEND : O_TRUNC), 0644);
    int err_fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0) _exit(126);
    dup2(in_fd, 0);
    dup2(out_fd, 1);
    dup2(err_fd, 2);
    for (int fd = 3; fd < 1024; ++fd) close(fd);
    if (options.stdout_closed) close(1);
    std::signal(SIGPIPE, SIG_DFL);  // a test may ignore it for a pipe writer
    for (const auto& [name, value] : options.environment) setenv(name.c_str(), value.c_str(), 1);
    // SIGXFSZ as a shell leaves it: a write past the limit would end the
    // program unless it sees to that itself.
    std::signal(SIGXFSZ, SIG_DFL);
    if (options.file_size != RLIM_INFINITY) {
      rlimit limit{options.file_size, options.file_size};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (options.open_files != RLIM_INFINITY) {
      rlimit limit{options.open_files, options.open_files};
      setrlimit(RLIMIT_NOFILE, &limit);
    }
    alarm(options.time_limit);
    if (options.prefix.empty() && emulator().empty())
      execv(binary.c_str(), argv.data());
    else
      execvp(argv[0], argv.data());
    _exit(127);
  }
  int wstatus = 0;
  rusage usage{};
  wait4(pid, &wstatus, 0, &usage);
  outcome result;
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.max_rss_kib = usage.ru_maxrss;
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  fs::remove(out_path);
  fs::remove(err_path);
  return result;
}

std::string summary(const pair_view& p) {
  std::ostringstream s;
  s << "src filename:      " << p.src << "\n"
    << "dst filename:      " << p.dst << "\n"
    << "skip bytes:        " << p.skip << "\n"
    << "output filename:   " << p.outfile << "\n"
    << "label:             " << p.label << "\n"
    << "register:          " << p.reg << "\n";
  return s.str();
}

std::string pair_console(const pair_view& p) {
  return summary(p) + "acme symbol:       " + p.label_line + "\n\n";
}

std::string quoted(const std::string& what, const std::string& path) {
  return "\nError: " + what + " \"" + path + "\".\n";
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
