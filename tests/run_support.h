// Running the built framepoke in a folder of its own and describing the
// console text it is expected to print, shared by the tests of the binary.
#ifndef FRAMEPOKE_TESTS_RUN_SUPPORT_H_
#define FRAMEPOKE_TESTS_RUN_SUPPORT_H_

#include <sys/resource.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

/// What one run of the binary left behind.
struct outcome {
  std::string out;
  std::string err;
  int status = -1;       ///< exit status, or 128 + signal number
  long max_rss_kib = 0;  ///< peak resident memory of the run
};

/// How a run is started besides its arguments.
struct run_options {
  std::vector<std::string> prefix;  ///< e.g. prlimit and its options
  std::vector<std::pair<std::string, std::string>> environment;  ///< set in the child
  rlim_t open_files = RLIM_INFINITY;  ///< RLIMIT_NOFILE
  rlim_t file_size = RLIM_INFINITY;   ///< RLIMIT_FSIZE, as `ulimit -f` sets it
  std::string stdout_path;  ///< where standard output goes; captured when empty
  bool stdout_appended = false;  ///< stdout_path opened for appending, as `>>` does
  bool stdout_closed = false;    ///< standard output closed, as `>&-` does
  unsigned time_limit = 120;  ///< seconds until the run is killed
  std::string binary;  ///< the built program to run; framepoke when empty
};

/// Runs `prefix... framepoke args...` in `folder` (or `options.binary` in
/// place of framepoke), argv[0] being the program's file name without a
/// prefix, with standard input on /dev/null and no other inherited
/// descriptors. In a cross build the emulator() goes between the prefix and
/// the program, and argv[0] is the same as in a native build. A run still
/// going after `options.time_limit` seconds is killed by an alarm, which
/// shows as status 128 + SIGALRM instead of a hang.
outcome run_in(const std::filesystem::path& folder, const std::vector<std::string>& args,
               const run_options& options = {});

/// The emulator command a cross build's programs run under (qemu-user and
/// its options, from CMAKE_CROSSCOMPILING_EMULATOR); empty for a native
/// build. run_in starts the program through it.
const std::vector<std::string>& emulator();

/// The words that start the built program `binary` (framepoke when empty)
/// with `args`: the program itself with argv[0] `program_name`, or in a
/// cross build the emulator running it with that same argv[0]. The first
/// word is a path or a name for PATH.
std::vector<std::string> program_command(const std::vector<std::string>& args,
                                         const std::string& program_name = "framepoke",
                                         const std::string& binary = {});

/// Empty for a native build; under an emulator the reason to skip a test
/// that the emulator cannot host, naming the emulator: use as
/// `if (auto why = skip_under_emulator("..."); !why.empty()) GTEST_SKIP() << why;`
std::string skip_under_emulator(const std::string& why);

/// The whole contents of a file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);

/// Creates or replaces a file holding exactly `bytes`, and the folders it
/// lies in where they are missing.
void write_file(const std::filesystem::path& path, const std::string& bytes);

/// True when the environment says CI=true: missing tools then fail tests.
bool in_ci();

/// True when `name` is an executable in one of PATH's folders.
bool tool_exists(const std::string& name);

/// The console side of one pair: what its summary and label echo show.
struct pair_view {
  std::string src = "a.bin";
  std::string dst = "b.bin";
  std::string label_line = "a_bin_to_b_bin:";
  long skip = 0;
  std::string outfile = "out.asm";
  std::string label = "INFILE_SRC";
  char reg = 'a';
};

/// The six summary lines of a pair.
std::string summary(const pair_view& p);

/// The summary followed by the "acme symbol:" line and its blank line, as a
/// pair whose inputs opened prints them.
std::string pair_console(const pair_view& p);

/// An error message naming a path: "\nError: <what> \"<path>\".\n".
std::string quoted(const std::string& what, const std::string& path);

/// The routine for the fixture's a.bin (00 00 00 00 00) to b.bin
/// (01 02 02 00 05) with the default settings.
extern const std::string example_a;

/// A fresh folder per test holding a.bin and b.bin, removed afterwards.
class tool_test : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  outcome run(const std::vector<std::string>& args, const run_options& options = {}) {
    return run_in(dir_, args, options);
  }
  std::string output(const std::string& name = "out.asm") { return read_file(dir_ / name); }
  bool exists(const std::string& name) {
    return std::filesystem::exists(std::filesystem::symlink_status(dir_ / name));
  }

  std::filesystem::path dir_;
};

#endif  // FRAMEPOKE_TESTS_RUN_SUPPORT_H_
