// The run in-process: run_framepoke's start sequence (help, option scan,
// file checks, console and exit status) and run_pairs, which turns the
// settings and the inputs into the console lines and the routines. The
// tests work in a folder of their own, made the working directory, as a
// user's run does.
#include "framepoke.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "expected_text.h"
#include "locale_support.h"
#include "run_error.h"

namespace fs = std::filesystem;

namespace {

std::string bytes_of(std::initializer_list<unsigned> values) {
  std::string s;
  for (unsigned v : values) s += static_cast<char>(v);
  return s;
}

// A working folder holding the worked example's a.bin and b.bin, c.bin
// (b.bin with its last byte 4), the files "-" and "-x", an empty file and a
// folder.
class RunFramepoke : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "framepoke-run-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    before_ = fs::current_path();
    fs::current_path(dir_);
    put("a.bin", bytes_of({0, 0, 0, 0, 0}));
    put("b.bin", bytes_of({1, 2, 2, 0, 5}));
    put("c.bin", bytes_of({1, 2, 2, 0, 4}));
    put("-", bytes_of({0, 0, 0, 0, 0}));
    put("-x", bytes_of({0, 0, 0, 0, 5}));
    put("empty", "");
    fs::create_directory("frames");
  }
  void TearDown() override {
    fs::current_path(before_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  static void put(const std::string& name, const std::string& text) {
    std::ofstream(name, std::ios::binary) << text;
  }
  // The file's contents, or nothing where there is no file.
  static std::optional<std::string> contents(const std::string& name) {
    if (!fs::exists(name)) return std::nullopt;
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  struct result {
    int status;
    std::string out, err;
  };
  static result run(std::vector<const char*> argv, std::ostream* console = nullptr) {
    const int argc = static_cast<int>(argv.size());
    argv.push_back(nullptr);
    std::ostringstream out, err;
    const int status = run_framepoke(argc, argv.data(), console ? *console : out, err);
    return {status, out.str(), err.str()};
  }

  fs::path dir_, before_;
};

std::string trace_of(const std::vector<const char*>& argv) {
  std::string trace;
  for (const char* a : argv) trace += std::string(" [") + a + "]";
  return trace;
}

TEST_F(RunFramepoke, AHelpWordFirstShowsTheHelpWhateverFollows) {
  put("out.asm", "keep me\n");
  const std::vector<std::vector<const char*>> rows = {
      {"fp"},
      {"fp", "-h", "-i", "abc", "a.bin", "b.bin"},
      {"fp", "-help", "-i", "abc", "a.bin", "b.bin"},
      {"fp", "-?", "-i", "abc", "a.bin", "b.bin"},
      {"fp", "--help", "-i", "abc", "a.bin", "b.bin"},
  };
  for (const auto& argv : rows) {
    SCOPED_TRACE(trace_of(argv));
    const result r = run(argv);
    EXPECT_EQ(0, r.status);
    EXPECT_EQ(expected_banner + expected_help, r.out);
    EXPECT_EQ("", r.err);
    EXPECT_EQ("keep me\n", contents("out.asm"));
  }
}

TEST_F(RunFramepoke, RunsThatEndBeforeTheOutputIsTouched) {
  const std::string no_files = "\nError: no files specified.\n";
  const std::string no_destination = "\nError: no destination file given.\n";
  const std::string long_text(128, 'x');
  const struct {
    std::vector<const char*> argv;
    std::string message;
    std::string err;
  } rows[] = {
      // help words other than first, or not exactly, are option letters
      {{"fp", "-H"}, no_files, "fp: unknown option -- H\n"},
      {{"fp", "-Help"}, no_files, "fp: unknown option -- H\nfp: unknown option -- e\n"},
      {{"fp", "-r", "x", "--help", "-?"}, no_files,
       "fp: unknown option -- -\nfp: unknown option -- h\nfp: unknown option -- e\n"
       "fp: unknown option -- ?\n"},
      {{"fp", "-i"}, no_files, "fp: option requires an argument -- i\n"},
      {{"fp", "-r", "x", "-i"}, no_files, "fp: option requires an argument -- i\n"},
      {{"fp", "-r", "x"}, no_files, ""},
      {{"fp", "--"}, no_files, ""},
      {{"fp", "x.bin"}, no_destination, ""},
      {{"fp", "-l", "lab", "x.bin"}, no_destination, ""},
      // each value the run refuses, though both inputs are there
      {{"fp", "-i", "-1", "a.bin", "b.bin"},
       "\nError: -i needs an integer value for string intendation\n", ""},
      {{"fp", "-s", "abc", "a.bin", "b.bin"},
       "\nError: -s needs an integer value for file offset\n", ""},
      {{"fp", "-l", long_text.c_str(), "a.bin", "b.bin"},
       "\nError: -l label parameter too long\n", ""},
      {{"fp", "-o", long_text.c_str(), "a.bin", "b.bin"},
       "\nError: -o outfile parameter too long\n", ""},
      {{"fp", "-r", "X", "a.bin", "b.bin"}, "\nError: valid values for -r are: a, x, y\n", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(trace_of(row.argv));
    const result r = run(row.argv);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(expected_banner + row.message, r.out);
    EXPECT_EQ(row.err, r.err);
    EXPECT_FALSE(fs::exists("out.asm"));
    EXPECT_FALSE(fs::exists(long_text)) << "the output -o names";
  }
}

TEST_F(RunFramepoke, NamesThatCannotBeReadAreReportedAfterTheirSummary) {
  auto failing = [](const std::string& src, const std::string& dst, const std::string& path) {
    return expected_banner + summary({src, dst}) + quoted("couldn't read file", path);
  };
  const struct {
    std::vector<const char*> argv;
    std::string out;
    const char* err;
  } rows[] = {
      // the scan stops at the first file name: -o is the missing destination
      {{"fp", "a.bin", "-o", "new.asm", "b.bin"}, failing("a.bin", "-o", "-o"), ""},
      {{"fp", "a.bin", "sub/missing.bin"}, failing("a.bin", "missing.bin", "sub/missing.bin"), ""},
      {{"fp", "", "/"}, failing(".", "/", ""), ""},
      // a folder cannot be read; trailing separators are cut from the name
      // that is opened and shown, a path of separators only is shown as given
      {{"fp", "a.bin", "frames//"}, failing("a.bin", "frames", "frames"), ""},
      {{"fp", "/", "a.bin"}, failing("/", "a.bin", "/"), ""},
      // an empty source is never compared, yet a folder is refused when opened
      {{"fp", "empty", "frames"}, failing("empty", "frames", "frames"), ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(trace_of(row.argv));
    put("out.asm", "old routines\n");
    const result r = run(row.argv);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(row.out, r.out);
    EXPECT_EQ(row.err, r.err);
    EXPECT_EQ("", contents("out.asm")) << "emptied before the first pair";
    EXPECT_FALSE(fs::exists("new.asm"));
  }
}

TEST_F(RunFramepoke, FileNamesThatLookLikeOptionsAfterTheScan) {
  const std::string routine = "-_to_-x:\n    lda #$05\n    sta INFILE_SRC+$0004\n    rts\n";
  const result r = run({"fp", "-q", "--", "-", "-x"});
  EXPECT_EQ(0, r.status);
  EXPECT_EQ(expected_banner + pair_console({"-", "-x", "-_to_-x:"}) + "done!\n", r.out);
  EXPECT_EQ("fp: unknown option -- q\n", r.err);
  EXPECT_EQ(routine, contents("out.asm"));
}

// A console that takes nothing, as a full disk behind a redirection does.
class refusing_buffer : public std::streambuf {
 protected:
  int_type overflow(int_type) override { return traits_type::eof(); }
  std::streamsize xsputn(const char*, std::streamsize) override { return 0; }
};

TEST_F(RunFramepoke, AConsoleThatCannotBeWrittenIsNoSuccess) {
  const struct {
    std::vector<const char*> argv;
    std::string err;
    std::optional<std::string> routines;
  } rows[] = {
      // a complete run keeps its routines but does not pass for a success
      {{"fp", "a.bin", "b.bin"}, "\nError: couldn't write standard output.\n", example_a},
      // so does the help
      {{"fp"}, "\nError: couldn't write standard output.\n", std::nullopt},
      // a run that fails anyway keeps its own status; its message, which
      // the console cannot take, goes to standard error instead
      {{"fp", "a.bin", "missing.bin"}, "\nError: couldn't read file \"missing.bin\".\n", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(trace_of(row.argv));
    fs::remove("out.asm");
    refusing_buffer refusing;
    std::ostream console(&refusing);
    const result r = run(row.argv, &console);
    EXPECT_EQ(1, r.status);
    EXPECT_EQ(row.err, r.err);
    EXPECT_EQ(row.routines, contents("out.asm"));
  }
}

// The user's character set comes from the environment: in UTF-8 "\xc3\xa9" is
// one character, and with ':' after it a drive designator.
TEST_F(RunFramepoke, ReadsBaseNamesInTheUsersLocale) {
  const generated_locale* made = c_utf8();
  if (made && !made->problem.empty()) SKIP_OR_FAIL_IN_CI(made->problem);
  const char* argv[] = {"fp", "\xc3\xa9:x", "b.bin", nullptr};
  for (const char* locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    const std::string base = locale == std::string("C") ? "\xc3\xa9:x" : "x";
    std::ostringstream out, err;
    {
      scoped_env path("LOCPATH", made ? made->folder.c_str() : nullptr);
      scoped_env all("LC_ALL", locale);
      EXPECT_EQ(1, run_framepoke(3, argv, out, err));
    }
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(expected_banner + summary({base, "b.bin"}) +
                  quoted("couldn't read file", "\xc3\xa9:x"),
              out.str());
    EXPECT_EQ("", err.str());
  }
}

// --------------------------------------------------------------- run_pairs

const reg_mode& y_mode = reg_modes[2];

class RunPairs : public RunFramepoke {
 protected:
  struct result {
    std::string console, routines, error;
  };
  static result pairs(const run_settings& settings, const std::vector<std::string>& names) {
    std::vector<input_name> inputs;
    for (const std::string& name : names) inputs.push_back(name_input(name));
    result r;
    std::ostringstream console;
    try {
      output_file output("out.asm", inputs);
      run_pairs(settings, inputs, output, console);
      output.close();
    } catch (const run_error& e) {
      r.error = e.what();
    }
    r.console = console.str();
    r.routines = contents("out.asm").value_or("(no file)");
    return r;
  }
};

// The pair c.bin to b.bin differs in its last byte only, so that each
// routine shows its settings plainly.
TEST_F(RunPairs, SettingsShapeTheSummaryAndTheRoutine) {
  const std::string label127(127, 'L');
  const std::string indent5000(5000, ' ');
  const struct {
    const char* name;
    run_settings settings;
    std::string routine;
  } rows[] = {
      {"defaults", {}, "c_bin_to_b_bin:\n    lda #$05\n    sta INFILE_SRC+$0004\n    rts\n"},
      {"indent 0", {.indent = 0}, "c_bin_to_b_bin:\nlda #$05\nsta INFILE_SRC+$0004\nrts\n"},
      {"indent 8", {.indent = 8},
       "c_bin_to_b_bin:\n        lda #$05\n        sta INFILE_SRC+$0004\n        rts\n"},
      {"indent 16", {.indent = 16},
       "c_bin_to_b_bin:\n" + std::string(16, ' ') + "lda #$05\n" + std::string(16, ' ') +
           "sta INFILE_SRC+$0004\n" + std::string(16, ' ') + "rts\n"},
      // lines longer than the writer's fast path
      {"indent 5000", {.indent = 5000},
       "c_bin_to_b_bin:\n" + indent5000 + "lda #$05\n" + indent5000 + "sta INFILE_SRC+$0004\n" +
           indent5000 + "rts\n"},
      {"empty label", {.label = ""}, "c_bin_to_b_bin:\n    lda #$05\n    sta +$0004\n    rts\n"},
      {"label of 127", {.label = label127},
       "c_bin_to_b_bin:\n    lda #$05\n    sta " + label127 + "+$0004\n    rts\n"},
      {"label -o", {.label = "-o"}, "c_bin_to_b_bin:\n    lda #$05\n    sta -o+$0004\n    rts\n"},
      {"outfile", {.outfile = "-r"},
       "c_bin_to_b_bin:\n    lda #$05\n    sta INFILE_SRC+$0004\n    rts\n"},
      {"register y", {.reg = y_mode},
       "c_bin_to_b_bin:\n    ldy #$05\n    sty INFILE_SRC+$0004\n    rts\n"},
      // the skipped bytes are not compared and offsets count from after them
      {"skip 2", {.skip = 2}, "c_bin_to_b_bin:\n    lda #$05\n    sta INFILE_SRC+$0002\n    rts\n"},
      {"skip 3", {.skip = 3}, "c_bin_to_b_bin:\n    lda #$05\n    sta INFILE_SRC+$0001\n    rts\n"},
      {"skip 5", {.skip = 5}, "c_bin_to_b_bin:\n    rts\n"},
      {"skip 2147483647", {.skip = 2147483647}, "c_bin_to_b_bin:\n    rts\n"},
      {"skip -1", {.skip = -1}, "c_bin_to_b_bin:\n    lda #$05\n    sta INFILE_SRC+$0004\n    rts\n"},
      {"skip -2147483648", {.skip = std::numeric_limits<std::int32_t>::min()},
       "c_bin_to_b_bin:\n    lda #$05\n    sta INFILE_SRC+$0004\n    rts\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const run_settings& s = row.settings;
    const result r = pairs(s, {"c.bin", "b.bin"});
    EXPECT_EQ("", r.error);
    EXPECT_EQ(pair_console({"c.bin", "b.bin", "c_bin_to_b_bin:", s.skip, s.outfile, s.label,
                            s.reg.letter}),
              r.console);
    EXPECT_EQ(row.routine, r.routines);
  }
}

TEST_F(RunPairs, ASkipIsShownInDecimal) {
  put("tune.sid", std::string(0x7e, 'h') + bytes_of({1, 2}));
  put("next.sid", std::string(0x7e, 'H') + bytes_of({1, 3}));
  const result r = pairs({.outfile = "sid.asm", .skip = 0x7e}, {"tune.sid", "next.sid"});
  EXPECT_EQ(pair_console({"tune.sid", "next.sid", "tune_sid_to_next_sid:", 126, "sid.asm"}),
            r.console);
  EXPECT_EQ("tune_sid_to_next_sid:\n    lda #$03\n    sta INFILE_SRC+$0001\n    rts\n",
            r.routines);
}

TEST_F(RunPairs, OneRoutinePerPairInOrder) {
  const result loop = pairs({.reg = y_mode}, {"a.bin", "b.bin", "c.bin", "a.bin"});
  EXPECT_EQ("", loop.error);
  EXPECT_EQ(pair_console({.reg = 'y'}) +
                pair_console({"b.bin", "c.bin", "b_bin_to_c_bin:", 0, "out.asm", "INFILE_SRC", 'y'}) +
                pair_console({"c.bin", "a.bin", "c_bin_to_a_bin:", 0, "out.asm", "INFILE_SRC", 'y'}),
            loop.console);
  EXPECT_EQ(
      "a_bin_to_b_bin:\n"
      "    ldy #$01\n    sty INFILE_SRC+$0000\n"
      "    iny\n    sty INFILE_SRC+$0001\n    sty INFILE_SRC+$0002\n"
      "    ldy #$05\n    sty INFILE_SRC+$0004\n"
      "    rts\n"
      "b_bin_to_c_bin:\n"
      "    ldy #$04\n    sty INFILE_SRC+$0004\n"
      "    rts\n"
      "c_bin_to_a_bin:\n"
      "    ldy #$00\n    sty INFILE_SRC+$0000\n    sty INFILE_SRC+$0001\n"
      "    sty INFILE_SRC+$0002\n    sty INFILE_SRC+$0004\n"
      "    rts\n",
      loop.routines);

  // The same file twice: an empty routine.
  EXPECT_EQ("a_bin_to_a_bin:\n    rts\n", pairs({}, {"a.bin", "a.bin"}).routines);
}

TEST_F(RunPairs, APairThatFailsEndsTheRunAndTheRoutinesBeforeStay) {
  const result r = pairs({}, {"a.bin", "b.bin", "gone.bin"});
  EXPECT_EQ("couldn't read file \"gone.bin\".", r.error);
  EXPECT_EQ(pair_console({}) + summary({"b.bin", "gone.bin"}), r.console);
  EXPECT_EQ(example_a, r.routines);
}

}  // namespace
