// The one process runner of the tests: the built programs, under the cross
// build's emulator where there is one, and the outside tools (assemblers,
// make, Wine) run in a folder with their console captured; and the console
// text the built framepoke is expected to print.
#ifndef FRAMEPOKE_TESTS_RUN_SUPPORT_H_
#define FRAMEPOKE_TESTS_RUN_SUPPORT_H_

#include <sys/resource.h>
#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "ci.h"
#include "expected_text.h"
#include "file_contents.h"

/// What one run left behind.
struct outcome {
  std::string out;
  std::string err;
  int status = -1;       ///< exit status, or 128 + the signal that ended the run
  int signal = 0;        ///< the signal that ended the run; 0 when it exited
  long max_rss_kib = 0;  ///< peak resident memory of the run
};

/// How a run is started besides its words.
struct run_options {
  std::vector<std::string> prefix;  ///< e.g. prlimit and its options
  std::vector<std::pair<std::string, std::string>> environment;  ///< set in the child
  std::vector<std::string> unset_environment;                    ///< removed in the child
  rlim_t open_files = RLIM_INFINITY;  ///< RLIMIT_NOFILE
  rlim_t file_size = RLIM_INFINITY;   ///< RLIMIT_FSIZE, as `ulimit -f` sets it
  std::string stdout_path;  ///< where standard output goes; captured when empty
  bool stdout_appended = false;  ///< stdout_path opened for appending, as `>>` does
  bool stdin_closed = false;     ///< standard input closed, as `<&-` does
  bool stdout_closed = false;    ///< standard output closed, as `>&-` does
  bool stderr_closed = false;    ///< standard error closed, as `2>&-` does
  bool stderr_to_stdout = false;  ///< standard error joins standard output, as `2>&1` does
  /// Folder of the captured console, the files "stdout" and "stderr"; a
  /// temporary folder of the run's own when empty, so that nothing of it
  /// shows in the run's folder.
  std::filesystem::path capture_dir;
  unsigned time_limit = 120;  ///< seconds until the run is killed
  std::string binary;  ///< the built program run_in starts; framepoke when empty
  /// Run as the user nobody (through setpriv) when the tests run as root,
  /// for whom permission bits do not count; the run's folder is then made
  /// searchable for others. See unprivileged_run_problem.
  bool unprivileged = false;
};

/// A standard stream that a run can be started without, and the names
/// that reach it.
struct standard_stream_names {
  int number;                      ///< 0, 1 or 2
  std::vector<std::string> names;  ///< such as /dev/stdin and /dev/fd/0
};

/// The standard input, output and error, each with its /dev/std* and
/// /dev/fd/N names.
extern const std::vector<standard_stream_names> standard_streams;

/// Options that start a run with the standard stream `number` closed.
run_options with_stream_closed(int number);

/// A run started and not yet waited for.
struct started_run {
  pid_t pid = -1;
  std::filesystem::path capture_dir;
  bool own_capture_dir = false;
};

/// Starts `words` in `folder`, the first found in PATH unless it holds a
/// '/', with standard input on /dev/null unless `options` close it, no
/// other inherited descriptors, every signal at its default and none
/// blocked. A run still going after `options.time_limit` seconds is killed
/// by an alarm, which shows as status 128 + SIGALRM instead of a hang.
started_run start_command(const std::filesystem::path& folder, std::vector<std::string> words,
                          const run_options& options = {});

/// Waits for a started run and collects what it left.
outcome finish(const started_run& run);

/// start_command and finish.
outcome run_command(const std::filesystem::path& folder, const std::vector<std::string>& words,
                    const run_options& options = {});

/// Starts the built framepoke (or `options.binary`) with `args` in `folder`,
/// after `options.prefix`; argv[0] is the program's file name when there is
/// no prefix. In a cross build the emulator() goes between the prefix and
/// the program, and argv[0] is the same as in a native build.
started_run start_in(const std::filesystem::path& folder, const std::vector<std::string>& args,
                     const run_options& options = {});

/// start_in and finish.
outcome run_in(const std::filesystem::path& folder, const std::vector<std::string>& args,
               const run_options& options = {});

/// `command` run by /bin/sh in `folder`, its standard error joined to its
/// standard output.
outcome run_shell(const std::filesystem::path& folder, const std::string& command);

/// `text` quoted for /bin/sh.
std::string shell_quote(const std::string& text);

/// The emulator command a cross build's programs run under (qemu-user and
/// its options, from CMAKE_CROSSCOMPILING_EMULATOR); empty for a native
/// build.
const std::vector<std::string>& emulator();

/// Empty for a native build; under an emulator the reason to skip a test
/// that the emulator cannot host, naming the emulator: use as
/// `if (auto why = skip_under_emulator("..."); !why.empty()) GTEST_SKIP() << why;`
std::string skip_under_emulator(const std::string& why);

/// Empty when a run with `unprivileged` set can be made: the tests do not
/// run as root, or setpriv is there; otherwise what is missing, naming its
/// Debian package.
std::string unprivileged_run_problem();

/// The executable `name` in the first of PATH's folders that has it.
std::optional<std::filesystem::path> find_in_path(const std::string& name);

/// True when `name` is an executable in one of PATH's folders.
bool tool_exists(const std::string& name);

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
