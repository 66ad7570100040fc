#include "output_file.h"

#include <fcntl.h>
#if defined(__linux__)
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#endif
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "interrupts.h"
#include "run_error.h"

namespace fs = std::filesystem;

namespace {

class OutputFile : public ::testing::Test {
 protected:
  // A folder of its own, so that two copies of the tests at once never meet.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "framepoke-output-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data())) << std::strerror(errno);
    dir_ = pattern;
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::string at(const std::string& name) const { return (dir_ / name).string(); }
  void put(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string contents(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string refusal(const std::string& path) const {
    try {
      output_file output(path, {{at("a"), "a"}, {at("b"), "b"}});
    } catch (const run_error& e) {
      return e.what();
    }
    return "";
  }

  fs::path dir_;
};

TEST_F(OutputFile, CreatesOrEmptiesTheFile) {
  { output_file fresh(at("new.asm"), {}); }
  EXPECT_TRUE(fs::exists(dir_ / "new.asm"));
  put("old.asm", "old routines\n");
  { output_file emptied(at("old.asm"), {}); }
  EXPECT_EQ("", contents("old.asm"));
  const std::string longest(127, 'o');
  { output_file named(at(longest), {}); }
  EXPECT_TRUE(fs::exists(dir_ / longest));
}

TEST_F(OutputFile, AFileThatCannotBeCreatedIsNamed) {
  // Permission bits do not stop root, so most of these refuse the file
  // whoever asks: procfs creates no files, a regular file has no entries, a
  // folder is no file. A mode 0555 folder is added when the tests do not
  // run as root.
  put("plain.txt", "not a folder\n");
  fs::create_directory(dir_ / "sub");
  std::vector<std::string> paths = {at("nowhere/out.asm"), "/proc/framepoke-output-test.asm",
                                    at("plain.txt/out.asm"), at("sub"), at("."), at("sub/"), ""};
  if (geteuid() != 0) {
    fs::create_directory(dir_ / "ro");
    fs::permissions(dir_ / "ro", fs::perms::owner_read | fs::perms::owner_exec);
    paths.push_back(at("ro/out.asm"));
  }
  for (const std::string& path : paths) {
    SCOPED_TRACE("'" + path + "'");
    std::string message;
    try {
      output_file output(path, {});
    } catch (const run_error& e) {
      message = e.what();
    }
    EXPECT_EQ(quoted_message("couldn't create file", path), message);
  }
  EXPECT_EQ("not a folder\n", contents("plain.txt"));
  std::error_code ec;
  fs::permissions(dir_ / "ro", fs::perms::owner_all, fs::perm_options::add, ec);
}

TEST_F(OutputFile, AnOutputThatIsAnInputIsRefusedAndLeftAsItWas) {
  put("a", "frame a");
  put("b", "frame b");
  put("old.asm", "previous run\n");
  fs::create_directories(dir_ / "d");
  fs::create_directories(dir_ / "sub");
  fs::create_hard_link(dir_ / "b", dir_ / "sub" / "link");
  fs::create_symlink("a", dir_ / "alias");
  const struct {
    std::string outfile;
    std::vector<std::string> inputs;  // as given on the command line
  } rows[] = {
      // named as an input that exists: refused before it is emptied
      {"a", {"a", "b"}},
      {"d/../b", {"a", "b"}},
      {"./b", {"a", "sub/../b"}},
      {"sub/link", {"a", "b"}},
      {"alias", {"a", "b"}},
      {"a", {"b", "alias"}},
      {"b", {"a", "b/"}},
      // "framepoke *" run twice in a folder
      {"old.asm", {"a", "b", "old.asm"}},
      // named as an input that does not exist yet: the file made for it is
      // removed again
      {"c", {"a", "c"}},
      {"new", {"a", "b", "new"}},
      {"n", {"n", "b"}},
      {"d/n", {"a", "d//n"}},
      {"d//..//n", {"a", "n"}},
      {"d/../n", {"a", "./n/"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.outfile);
    std::vector<input_name> inputs;
    for (const std::string& input : row.inputs) inputs.push_back(name_input(at(input)));
    const bool existed = fs::exists(dir_ / row.outfile);
    std::string message;
    try {
      output_file output(at(row.outfile), inputs);
    } catch (const run_error& e) {
      message = e.what();
    }
    EXPECT_EQ("output file \"" + at(row.outfile) + "\" is also an input file.", message);
    EXPECT_EQ(existed, fs::exists(dir_ / row.outfile));
    EXPECT_EQ("frame a", contents("a"));
    EXPECT_EQ("frame b", contents("b"));
    EXPECT_EQ("previous run\n", contents("old.asm"));
  }
  EXPECT_EQ("", refusal(at("c")));
}

TEST_F(OutputFile, AnInputTheRunCouldNotWriteOrWouldWaitForIsStillRefusedAsAnInput) {
  // What the output's name reaches is looked at before it is written or
  // waited for: a FIFO no one reads, a file the user may not write, a
  // folder, and a link to an input that does not exist yet, whose target
  // the open made and the refusal takes back, the link left.
  put("a", "frame a");
  put("ro", "read only");
  fs::permissions(dir_ / "ro", fs::perms::owner_read);
  ASSERT_EQ(0, mkfifo(at("fifo").c_str(), 0600));
  fs::create_directory(dir_ / "d");
  fs::create_symlink("missing", dir_ / "link");
  const struct {
    std::string outfile;
    std::string input;
  } rows[] = {{"fifo", "fifo"}, {"ro", "ro"}, {"d", "d"}, {"link", "missing"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.outfile);
    std::string message;
    try {
      output_file output(at(row.outfile), {name_input(at("a")), name_input(at(row.input))});
    } catch (const run_error& e) {
      message = e.what();
    }
    EXPECT_EQ(quoted_message("output file", at(row.outfile), "is also an input file"), message);
  }
  EXPECT_EQ("read only", contents("ro"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
  EXPECT_FALSE(fs::exists(dir_ / "missing"));
}

TEST_F(OutputFile, AFifoGetsTheRoutinesWhetherItsReaderCameFirstOrComesLater) {
  // A reader that comes later is waited for once the checks are done.
  ASSERT_EQ(0, mkfifo(at("fifo").c_str(), 0600));
  for (const int delay_ms : {0, 300}) {
    SCOPED_TRACE(delay_ms);
    std::string got;
    std::thread reader([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
      got = contents("fifo");
    });
    try {
      output_file output(at("fifo"), {name_input(at("a"))});
      output.append([](text_output& out) { out.write("routine\n"); });
      output.close();
    } catch (const run_error& e) {
      ADD_FAILURE() << e.what();
      std::ofstream(at("fifo")).close();  // lets the reader end
    }
    reader.join();
    EXPECT_EQ("routine\n", got);
  }
}

TEST_F(OutputFile, AWriteTheDeviceRefusesIsNamed) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  // A short routine fails when the file is closed; over a megabyte fails on
  // one of many writes.
  for (const std::size_t size : {std::size_t{20}, std::size_t{1} << 20}) {
    SCOPED_TRACE(size);
    std::string message;
    try {
      output_file output("/dev/full", {});
      output.append([&](text_output& out) { out.write(std::string(size, 'x')); });
      output.close();
    } catch (const run_error& e) {
      message = e.what();
    }
    EXPECT_EQ(quoted_message("couldn't write file", "/dev/full"), message);
  }
}

TEST_F(OutputFile, ARoutineIsAppendedWholeOrNotAtAll) {
  output_file output(at("out.asm"), {});
  output.append([](text_output& out) { out.write("first:\n    rts\n"); });
  output.append([](text_output& out) { out.write("second:\n    rts\n"); });
  const std::string two = "first:\n    rts\nsecond:\n    rts\n";
  EXPECT_EQ(two, contents("out.asm"));

  // A routine that fails after much of it reached the file is taken back out.
  EXPECT_THROW(output.append([](text_output& out) {
                 out.write(std::string(1 << 20, 'x'));
                 out.flush();
                 throw run_error("stop.");
               }),
               run_error);
  EXPECT_EQ(two, contents("out.asm"));
  EXPECT_THROW(output.append([](text_output& out) {
                 out.write("third:\n");
                 throw std::bad_alloc();
               }),
               std::bad_alloc);
  EXPECT_EQ(two, contents("out.asm"));
  // The next routine follows right after the ones that stayed.
  output.append([](text_output& out) { out.write("third:\n    rts\n"); });
  EXPECT_EQ(two + "third:\n    rts\n", contents("out.asm"));
}

TEST_F(OutputFile, TheFileIsOpenedOnceForTheWholeRun) {
  // Moved away after it was opened, the file still receives every routine:
  // nothing opens the name again.
  output_file output(at("out.asm"), {});
  fs::rename(dir_ / "out.asm", dir_ / "moved.asm");
  output.append([](text_output& out) { out.write("first:\n    rts\n"); });
  output.append([](text_output& out) { out.write("second:\n    rts\n"); });
  output.close();
  EXPECT_EQ("first:\n    rts\nsecond:\n    rts\n", contents("moved.asm"));
  EXPECT_FALSE(fs::exists(dir_ / "out.asm"));
  // Once closed, the file takes nothing more, and says so.
  std::string message;
  try {
    output.append([](text_output& out) { out.write("third:\n    rts\n"); });
  } catch (const run_error& e) {
    message = e.what();
  }
  EXPECT_EQ(quoted_message("couldn't write file", at("out.asm")), message);
  EXPECT_EQ("first:\n    rts\nsecond:\n    rts\n", contents("moved.asm"));
}

// Runs `body` with the standard output or error (`stream`, 1 or 2) on
// `path` (closed when empty), and puts the test's own back afterwards.
template <typename Body>
void with_console_stream(int stream, const std::string& path, Body body) {
  std::fflush(stream == STDOUT_FILENO ? stdout : stderr);
  const int saved = dup(stream);
  ASSERT_GE(saved, 0);
  if (path.empty()) {
    close(stream);
  } else {
    const int fd = open(path.c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0) << path;
    dup2(fd, stream);
    close(fd);
  }
  body();
  dup2(saved, stream);
  close(saved);
}

// What an output's file already is, for framepoke (the standard streams
// too) and for framepoke-play (the inputs alone): each row's output named in
// the folder, the standard output and error put on files of their own.
TEST_F(OutputFile, AClashIsTheFirstOfTheInputsThenAStandardStream) {
  put("a", "a");
  put("b", "b");
  put("c", "c");
  put("out", "");
  put("err", "");
  ASSERT_EQ(0, link(at("a").c_str(), at("hard").c_str()));
  struct row {
    const char* output;
    bool streams;
    output_clash expected;
  };
  const row rows[] = {
      {"a", true, output_clash::input},       {"b", false, output_clash::input},
      {"hard", true, output_clash::input},    {"c", true, output_clash::none},
      {"missing", true, output_clash::none},  {"out", true, output_clash::standard_output},
      {"out", false, output_clash::none},     {"err", true, output_clash::standard_error},
      {"err", false, output_clash::none},
  };
  const std::vector<std::string> inputs = {at("a"), at("b")};
  std::vector<std::size_t> asked;
  const auto input = [&](std::size_t i) {
    asked.push_back(i);
    return identify_file(inputs[i]);
  };
  std::fflush(stdout);
  std::fflush(stderr);
  const int saved_out = dup(STDOUT_FILENO), saved_err = dup(STDERR_FILENO);
  const int out = open(at("out").c_str(), O_WRONLY), err = open(at("err").c_str(), O_WRONLY);
  ASSERT_TRUE(saved_out >= 0 && saved_err >= 0 && out >= 0 && err >= 0);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  std::vector<output_clash> got;
  std::vector<std::vector<std::size_t>> asks;
  for (const row& r : rows) {
    asked.clear();
    got.push_back(clash_of(identify_file(at(r.output)), inputs.size(), input, r.streams));
    asks.push_back(asked);
  }
  dup2(saved_out, STDOUT_FILENO);
  dup2(saved_err, STDERR_FILENO);
  for (int fd : {saved_out, saved_err, out, err}) close(fd);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(std::string(rows[i].output) + (rows[i].streams ? ", streams" : ""));
    EXPECT_EQ(rows[i].expected, got[i]);
    // The inputs are asked for in order, and no further than the first
    // that is the output; nothing is asked for an output that is no file.
    const std::vector<std::size_t> expected_asks =
        std::string(rows[i].output) == "missing" ? std::vector<std::size_t>{}
        : got[i] == output_clash::input && std::string(rows[i].output) == "b"
            ? std::vector<std::size_t>{0, 1}
        : got[i] == output_clash::input ? std::vector<std::size_t>{0}
                                        : std::vector<std::size_t>{0, 1};
    EXPECT_EQ(expected_asks, asks[i]);
  }
}

TEST_F(OutputFile, AnOutputThatIsAConsoleStreamIsRefusedBeforeItIsTouched) {
  put("console.txt", "console text\n");
  put("other.asm", "other\n");
  fs::create_directories(dir_ / "d");
  struct row {
    int stream;                // STDOUT_FILENO or STDERR_FILENO
    std::string console_path;  // empty: closed
    std::string outfile;
    bool refused;
  };
  const std::vector<row> rows = {
      {STDOUT_FILENO, at("console.txt"), at("console.txt"), true},
      {STDOUT_FILENO, at("console.txt"), (dir_ / "d/../console.txt").string(), true},
      {STDOUT_FILENO, at("console.txt"), "/dev/stdout", true},
      {STDOUT_FILENO, at("console.txt"), at("other.asm"), false},
      {STDERR_FILENO, at("console.txt"), at("console.txt"), true},
      {STDERR_FILENO, at("console.txt"), (dir_ / "d/../console.txt").string(), true},
      {STDERR_FILENO, at("console.txt"), "/dev/stderr", true},
      {STDERR_FILENO, at("console.txt"), at("other.asm"), false},
      // Nothing is kept on a character device, so nothing can be spoilt.
      {STDOUT_FILENO, "/dev/null", "/dev/null", false},
      {STDERR_FILENO, "/dev/null", "/dev/null", false},
      {STDOUT_FILENO, "", at("other.asm"), false},
      {STDERR_FILENO, "", at("other.asm"), false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE("stream " + std::to_string(r.stream) + " on '" + r.console_path + "', output " +
                 r.outfile);
    std::string message;
    run_error::stream where = run_error::stream::standard_output;
    with_console_stream(r.stream, r.console_path, [&] {
      try {
        output_file output(r.outfile, {});
      } catch (const run_error& e) {
        message = e.what();
        where = e.where();
      }
    });
    if (!r.refused) {
      EXPECT_EQ("", message);
      continue;
    }
    // The message goes to the other console stream than the file.
    if (r.stream == STDOUT_FILENO) {
      EXPECT_EQ("output file \"" + r.outfile + "\" is also the standard output.", message);
      EXPECT_EQ(run_error::stream::standard_error, where);
    } else {
      EXPECT_EQ("output file \"" + r.outfile + "\" is also the standard error.", message);
      EXPECT_EQ(run_error::stream::standard_output, where);
    }
    EXPECT_EQ("console text\n", contents("console.txt"));
  }
}

TEST_F(OutputFile, AFileAnotherWriterHoldsIsLeftAsItIs) {
  // The lock belongs to the open file, so a second output_file in the same
  // process meets it as another run's would.
  put("out.asm", "previous run\n");
  std::optional<output_file> first(std::in_place, at("out.asm"), std::vector<input_name>{});
  first->append([](text_output& out) { out.write("first:\n    rts\n"); });
  std::string message;
  try {
    output_file second(at("out.asm"), {});
  } catch (const run_error& e) {
    message = e.what();
  }
  EXPECT_EQ("output file \"" + at("out.asm") + "\" is in use by another run.", message);
  EXPECT_EQ("first:\n    rts\n", contents("out.asm"));
  // Free again once the first is done.
  first->close();
  first.reset();
  output_file third(at("out.asm"), {});
  EXPECT_EQ("", contents("out.asm"));
}

TEST_F(OutputFile, AFileSizeLimitFailsTheWriteAndKeepsTheRoutinesBefore) {
  // In a child, since the limit and the signal's disposition are the
  // process's. Killed by SIGXFSZ, it would not exit at all.
  const std::string path = at("out.asm");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_DFL);
    const rlimit limit{4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    int code = 0;
    try {
      output_file output(path, {});
      prepare_output_writes();
      output.append([](text_output& out) { out.write("first:\n    rts\n"); });
      output.append([](text_output& out) { out.write(std::string(10000, 'x')); });
      code = 2;  // no error
    } catch (const run_error& e) {
      code = e.what() == quoted_message("couldn't write file", path) ? 0 : 3;
    }
    _exit(code);
  }
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(0, WEXITSTATUS(status)) << "2: no error, 3: another message";
  EXPECT_EQ("first:\n    rts\n", contents("out.asm"));
}

#if defined(__linux__) && !defined(FRAMEPOKE_CROSS_BUILD)
// From here on, in this process, every ftruncate fails with EIO, as on a
// file system that cannot shrink a file. False where seccomp cannot be had.
bool refuse_truncation() {
  std::vector<sock_filter> filter = {
      BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
  };
  for (const long call : {
#ifdef SYS_ftruncate
           static_cast<long>(SYS_ftruncate),
#endif
#ifdef SYS_ftruncate64
           static_cast<long>(SYS_ftruncate64),
#endif
       }) {
    filter.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint32_t>(call), 0, 1));
    filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EIO));
  }
  filter.push_back(BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW));
  const sock_fprog program{static_cast<unsigned short>(filter.size()), filter.data()};
  return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
         prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

TEST_F(OutputFile, ACutBackThatFailsIsReported) {
  // Each case in a child, where truncation fails: a routine that fails, one
  // that an interrupt ends at its next write, and one that fails after an
  // interrupt, before that write. Each way the message names the file and
  // says what it may hold; an interrupted run then ends by its signal.
  const std::string path = at("out.asm");
  const std::string expected =
      "couldn't cut file \"" + path + "\" back: it may hold a partial routine.";
  enum class ending { failing, interrupted, interrupted_then_failing };
  for (const ending how : {ending::failing, ending::interrupted, ending::interrupted_then_failing}) {
    const bool interrupted = how != ending::failing;
    SCOPED_TRACE("case " + std::to_string(static_cast<int>(how)));
    fs::remove(dir_ / "message");
    fs::remove(path);  // emptying it would need truncation too
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      std::signal(SIGUSR1, SIG_DFL);
      if (!refuse_truncation()) _exit(77);
      std::string message;
      try {
        output_file output(path, {});
        prepare_output_writes();
        output.append([](text_output& out) { out.write("first:\n    rts\n"); });
        output.append([&](text_output& out) {
          out.write(std::string(300000, 'x'));
          out.flush();
          if (interrupted) raise(SIGUSR1);
          if (how == ending::interrupted_then_failing) throw run_error("stop.");
          out.write(std::string(300000, 'y'));
          throw run_error("stop.");
        });
      } catch (const run_error& e) {
        message = e.what();
      }
      std::ofstream(at("message"), std::ios::binary) << message;
      release_interrupts();
      _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "no seccomp here";
    if (interrupted) {
      EXPECT_TRUE(WIFSIGNALED(status)) << "status " << status;
      EXPECT_EQ(SIGUSR1, WTERMSIG(status));
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    }
    EXPECT_EQ(expected, contents("message"));
  }
}
#endif

}  // namespace
