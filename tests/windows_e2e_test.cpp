// End-to-end tests of the Windows program, framepoke.exe, run under Wine.
//
// They cover what only the Windows build does differently: the start-up
// expands wildcard patterns (cmd.exe leaves that to the program), console,
// diagnostics and output file are text streams with CR LF line ends, paths
// have drives and backslashes, the ANSI code page can be a double-byte one,
// and files have no inode numbers to compare. Every test compares standard
// output, standard error, the exit status and the output file byte for byte.
//
// Each test works in a fresh folder inside the Wine prefix's drive C:, so
// that its working directory is C:\framepoke-tests\<test>\<n>\work.
//
// Quoting is left out: Wine's start-up expands patterns inside quotes as
// well, where Windows passes "*.bin" on as it is.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_support.h"

namespace fs = std::filesystem;

namespace {

const fs::path windows_exe = FRAMEPOKE_WINDOWS_EXE;
const fs::path wine_prefix = FRAMEPOKE_WINE_PREFIX;
const fs::path wine_locales = FRAMEPOKE_WINE_LOCALES;
const fs::path wine_runtime_dir = FRAMEPOKE_WINE_RUNTIME_DIR;

std::optional<fs::path> find_wine() {
  if (auto wine = find_in_path("wine")) return wine;
  return find_in_path("wine64");
}

// How Wine names a Unix path for a Windows program: on drive Z:, which is
// the Unix root.
std::string z_drive_path(const fs::path& unix_path) {
  std::string path = "Z:" + unix_path.string();
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}

struct summary_settings {
  std::string outfile = "out.asm";
  std::string label = "INFILE_SRC";
  char reg = 'a';
  int skip = 0;
};

pair_view pair_of(const std::string& src, const std::string& dst, const std::string& label,
                  const summary_settings& s) {
  return {src, dst, label + ":", s.skip, s.outfile, s.label, s.reg};
}

// The six summary lines of a pair.
std::string summary(const std::string& src, const std::string& dst,
                    const summary_settings& s = {}) {
  return summary(pair_of(src, dst, "", s));
}

// The summary and the echoed label line of a pair that is written.
std::string pair_report(const std::string& src, const std::string& dst, const std::string& label,
                        const summary_settings& s = {}) {
  return pair_console(pair_of(src, dst, label, s));
}

class WindowsProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    wine_ = find_wine();
    if (!wine_) SKIP_OR_FAIL_IN_CI("needs wine (Debian package wine)");
    if (!fs::exists(windows_exe))
      SKIP_OR_FAIL_IN_CI("needs " + windows_exe.string() +
                         ", cross-built by tests/run_all.sh with MinGW-w64 (Debian package "
                         "g++-mingw-w64-x86-64-posix)");
    ASSERT_TRUE(fs::exists(wine_prefix / "system.reg"))
        << "no Wine prefix in " << wine_prefix << "; the CTest fixture windows_wine_prefix makes it";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "." + info->name();
    for (char& c : name)
      if (c == '/') c = '-';
    case_dir_ = wine_prefix / "drive_c" / "framepoke-tests" / name;
    fs::remove_all(case_dir_);
    next_row_ = 0;
  }

  // A fresh, empty working folder for one run; C:\framepoke-tests\<test>\<n>
  // seen from Windows.
  fs::path fresh_folder() {
    fs::path dir = case_dir_ / std::to_string(next_row_++);
    fs::create_directories(dir / "work");
    return dir / "work";
  }

  std::string windows_path(const fs::path& dir) const {
    std::string path = "C:\\" + fs::relative(dir, wine_prefix / "drive_c").string();
    for (char& c : path)
      if (c == '/') c = '\\';
    return path;
  }

  // Runs framepoke.exe in `cwd` with `args`, in the Windows code page that
  // the locale `lc_all` implies (C.UTF-8: Windows-1252).
  outcome run(const fs::path& cwd, const std::vector<std::string>& args,
              const std::string& lc_all = "C.UTF-8") const {
    return finish(start(cwd, args, windows_exe, lc_all));
  }

  // Starts framepoke.exe, or another program, in `cwd`. The console is
  // captured in the folder above it, ..\stdout and ..\stderr seen from the
  // program, where wildcard patterns do not see it.
  started_run start(const fs::path& cwd, const std::vector<std::string>& args,
                    const fs::path& program = windows_exe,
                    const std::string& lc_all = "C.UTF-8") const {
    std::vector<std::string> words = {wine_->string(), program.string()};
    words.insert(words.end(), args.begin(), args.end());
    return start_command(cwd, std::move(words), wine_options(cwd, lc_all));
  }

  // How Wine is started: the test's prefix, no display, Wine's messages off,
  // the console captured in the folder above `cwd`.
  run_options wine_options(const fs::path& cwd, const std::string& lc_all = "C.UTF-8") const {
    run_options options;
    options.environment = {
        {"WINEPREFIX", wine_prefix.string()},
        {"WINEDEBUG", "-all"},
        {"WINEDLLOVERRIDES", "mscoree,mshtml="},
        // Wine's Wayland driver writes to standard error without one.
        {"XDG_RUNTIME_DIR", wine_runtime_dir.string()},
        {"LC_ALL", lc_all},
    };
    if (lc_all != "C.UTF-8") options.environment.emplace_back("LOCPATH", wine_locales.string());
    options.unset_environment = {"LOCPATH", "LANG", "LANGUAGE", "DISPLAY", "WAYLAND_DISPLAY"};
    options.capture_dir = cwd.parent_path();
    return options;
  }

  // The name the program sees as argv[0], which starts its diagnostics.
  static std::string program_name() { return z_drive_path(windows_exe); }

  std::optional<fs::path> wine_;
  fs::path case_dir_;
  int next_row_ = 0;
};

// Frames whose routines differ, so that a pair out of order shows.
void write_frames(const fs::path& dir) {
  // Created out of name order: the expansion must not follow creation.
  write_file(dir / "frame2.bin", std::string("\x01\x02\x00", 3));
  write_file(dir / "frame0.bin", std::string("\x00\x00\x00", 3));
  write_file(dir / "frame3.bin", std::string("\x01\x02\x03", 3));
  write_file(dir / "frame1.bin", std::string("\x01\x00\x00", 3));
  write_file(dir / "notes.txt", "not a frame\n");
}

const std::string frame_routines =
    "frame0_bin_to_frame1_bin:\n    lda #$01\n    sta INFILE_SRC+$0000\n    rts\n"
    "frame1_bin_to_frame2_bin:\n    lda #$02\n    sta INFILE_SRC+$0001\n    rts\n"
    "frame2_bin_to_frame3_bin:\n    lda #$03\n    sta INFILE_SRC+$0002\n    rts\n";

std::string frame_reports(const summary_settings& s = {}) {
  return pair_report("frame0.bin", "frame1.bin", "frame0_bin_to_frame1_bin", s) +
         pair_report("frame1.bin", "frame2.bin", "frame1_bin_to_frame2_bin", s) +
         pair_report("frame2.bin", "frame3.bin", "frame2_bin_to_frame3_bin", s);
}

TEST_F(WindowsProgram, WildcardPatternsBecomeTheMatchingFilesInNameOrder) {
  struct row {
    std::vector<std::string> args;
    std::string outfile;
  };
  const row rows[] = {
      {{"*.bin"}, "out.asm"},
      {{"-o", "anim.asm", "frame?.bin"}, "anim.asm"},
      {{"frame0*", "frame1.bin", "f*2.bin", "frame3.*"}, "out.asm"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.args.front() + " " + r.args.back());
    fs::path dir = fresh_folder();
    write_frames(dir);
    summary_settings s;
    s.outfile = r.outfile;
    outcome result = run(dir, r.args);
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(crlf(expected_banner + frame_reports(s) + "done!\n"), result.out);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(crlf(frame_routines), read_file(dir / r.outfile));
  }
}

TEST_F(WindowsProgram, PatternThatMatchesNothingIsPassedOnAsItIs) {
  fs::path dir = fresh_folder();
  write_frames(dir);
  outcome result = run(dir, {"frame0.bin", "nothing*.bin"});
  EXPECT_EQ(1, result.status);
  EXPECT_EQ(crlf(expected_banner + summary("frame0.bin", "nothing*.bin") +
                 "\nError: couldn't read file \"nothing*.bin\".\n"),
            result.out);
  EXPECT_EQ("", result.err);
  EXPECT_EQ("", read_file(dir / "out.asm"));
}

TEST_F(WindowsProgram, UnquotedQuestionMarkHelpWordIsAPatternToo) {
  fs::path dir = fresh_folder();
  write_frames(dir);
  outcome help = run(dir, {"-?"});
  EXPECT_EQ(0, help.status);
  EXPECT_EQ(crlf(expected_banner + expected_help), help.out);
  EXPECT_EQ("", help.err);
  EXPECT_FALSE(fs::exists(dir / "out.asm"));

  // Once a file matches, -? stands for it: -q is an unknown letter that the
  // scan skips, and the run goes on with the files.
  write_file(dir / "-q", "");
  outcome expanded = run(dir, {"-?", "frame0.bin", "frame1.bin"});
  EXPECT_EQ(0, expanded.status);
  EXPECT_EQ(crlf(expected_banner + pair_report("frame0.bin", "frame1.bin", "frame0_bin_to_frame1_bin") +
                 "done!\n"),
            expanded.out);
  EXPECT_EQ(crlf(program_name() + ": unknown option -- q\n"), expanded.err);
}

TEST_F(WindowsProgram, OpensDriveBackslashAndSlashPaths) {
  fs::path dir = fresh_folder();
  write_file(dir / "a.bin", "AAAA");
  write_file(dir / "sub" / "b.bin", "ABAA");
  write_file(dir / "sub" / "deeper" / "c.bin", "ABCA");
  write_file(dir / "d.bin", "ABCD");
  write_file(dir / "e.bin", "EBCD");
  const std::string here = windows_path(dir);
  summary_settings s;
  s.outfile = "sub\\routines.asm";
  outcome result = run(dir, {"-o", s.outfile,
                                "C:a.bin",                         // drive, relative
                                here + "\\sub\\b.bin",             // drive and root
                                "sub\\deeper/c.bin\\\\",           // mixed, trailing
                                "sub/deeper\\..\\../d.bin",        // dot-dot
                                z_drive_path(dir / "e.bin")});     // the Unix root
  EXPECT_EQ(0, result.status);
  EXPECT_EQ(crlf(expected_banner + pair_report("a.bin", "b.bin", "a_bin_to_b_bin", s) +
                 pair_report("b.bin", "c.bin", "b_bin_to_c_bin", s) +
                 pair_report("c.bin", "d.bin", "c_bin_to_d_bin", s) +
                 pair_report("d.bin", "e.bin", "d_bin_to_e_bin", s) + "done!\n"),
            result.out);
  EXPECT_EQ("", result.err);
  EXPECT_EQ(crlf("a_bin_to_b_bin:\n    lda #$42\n    sta INFILE_SRC+$0001\n    rts\n"
                 "b_bin_to_c_bin:\n    lda #$43\n    sta INFILE_SRC+$0002\n    rts\n"
                 "c_bin_to_d_bin:\n    lda #$44\n    sta INFILE_SRC+$0003\n    rts\n"
                 "d_bin_to_e_bin:\n    lda #$45\n    sta INFILE_SRC+$0000\n    rts\n"),
            read_file(dir / "sub" / "routines.asm"));
}

TEST_F(WindowsProgram, ReportsErrorsWithCrLfAndExitStatusOne) {
  struct row {
    std::vector<std::string> args;
    std::string out;  // after the banner
    std::string err;
    bool creates_outfile;
  };
  const std::string me = program_name();
  const row rows[] = {
      {{"a.bin"}, "\nError: no destination file given.\n", "", false},
      {{"-q", "-i"}, "\nError: no files specified.\n",
       me + ": unknown option -- q\n" + me + ": option requires an argument -- i\n", false},
      {{"-r", "b", "a.bin", "b.bin"}, "\nError: valid values for -r are: a, x, y\n", "", false},
      {{"-s", "abc", "a.bin", "b.bin"}, "\nError: -s needs an integer value for file offset\n", "",
       false},
      {{"-o", "nodir\\out.asm", "a.bin", "b.bin"},
       "\nError: couldn't create file \"nodir\\out.asm\".\n", "", false},
      // The message shows the path without its trailing separators...
      {{"a.bin", "sub\\missing.bin\\"},
       summary("a.bin", "missing.bin") + "\nError: couldn't read file \"sub\\missing.bin\".\n", "",
       true},
      // ...unless it is all separators, which the summary shows as "/".
      {{"C:\\", "a.bin"}, summary("/", "a.bin") + "\nError: couldn't read file \"C:\\\".\n", "",
       true},
      {{"a.bin", "sub"}, summary("a.bin", "sub") + "\nError: couldn't read file \"sub\".\n", "",
       true},
      {{"a.bin", "short.bin"},
       pair_report("a.bin", "short.bin", "a_bin_to_short_bin") +
           "\nError: destination file \"short.bin\" is shorter than source file \"a.bin\".\n",
       "", true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.args.front() + " " + r.args.back());
    fs::path dir = fresh_folder();
    write_file(dir / "a.bin", "AAAA");
    write_file(dir / "b.bin", "ABAA");
    write_file(dir / "short.bin", "AB");
    fs::create_directories(dir / "sub");
    outcome result = run(dir, r.args);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(crlf(expected_banner + r.out), result.out);
    EXPECT_EQ(crlf(r.err), result.err);
    EXPECT_EQ(r.creates_outfile, fs::exists(dir / "out.asm"));
    if (r.creates_outfile) {
      EXPECT_EQ("", read_file(dir / "out.asm"));
    }
  }
}

// Windows files have no inode numbers (st_ino is always 0), so the check
// that the output is not an input must compare something else.
TEST_F(WindowsProgram, TellsTheOutputFileFromTheInputsWithoutInodeNumbers) {
  const std::string routine = "a_bin_to_b_bin:\n    lda #$42\n    sta INFILE_SRC+$0001\n    rts\n";
  {
    SCOPED_TRACE("an existing output file that is no input");
    fs::path dir = fresh_folder();
    write_file(dir / "a.bin", "AAAA");
    write_file(dir / "b.bin", "ABAA");
    write_file(dir / "x.asm", "old contents\r\n");
    summary_settings s;
    s.outfile = "x.asm";
    outcome result = run(dir, {"-o", "x.asm", "a.bin", "b.bin"});
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(crlf(expected_banner + pair_report("a.bin", "b.bin", "a_bin_to_b_bin", s) + "done!\n"),
              result.out);
    EXPECT_EQ(crlf(routine), read_file(dir / "x.asm"));
  }
  {
    SCOPED_TRACE("the same file spelt differently");
    fs::path dir = fresh_folder();
    write_file(dir / "a.bin", "AAAA");
    write_file(dir / "x.asm", "ABAA");
    outcome result = run(dir, {"-o", "C:X.ASM", "a.bin", "sub\\..\\x.asm"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(crlf(expected_banner + "\nError: output file \"C:X.ASM\" is also an input file.\n"),
              result.out);
    EXPECT_EQ("ABAA", read_file(dir / "x.asm")) << "the input must stay as it was";
  }
  {
    SCOPED_TRACE("an input that does not exist yet, spelt differently");
    fs::path dir = fresh_folder();
    write_file(dir / "a.bin", "AAAA");
    fs::create_directory(dir / "sub");
    outcome result = run(dir, {"-o", "NEW.ASM", "a.bin", "sub\\..\\new.asm"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(crlf(expected_banner + "\nError: output file \"NEW.ASM\" is also an input file.\n"),
              result.out);
    EXPECT_FALSE(fs::exists(dir / "NEW.ASM")) << "the file the run created must be gone";
    EXPECT_FALSE(fs::exists(dir / "new.asm"));
  }
}

// Wine shows the one Unix file both as C:\... and as Z:\... (the Unix root),
// and the prefix's Y: is its C:\framepoke-subst, as `subst` would make it
// (tests/wine_prefix.sh): whichever drive names the output, it is the input
// and must be left as it was. So too for framepoke-play's output and map,
// and for its map named as its output through another drive, a file that
// exists or one the run would make.
TEST_F(WindowsProgram, RefusesAnInputNamedThroughAnotherDriveAsTheOutput) {
  const fs::path play_exe = windows_exe.parent_path() / "framepoke-play.exe";
  if (!fs::exists(play_exe))
    SKIP_OR_FAIL_IN_CI("needs " + play_exe.string() + ", cross-built with framepoke.exe");
  enum drive { c, z, y };
  // play_both: framepoke-play's -o is the row's output, its --map the
  // row's input, and it reads another file.
  enum program { framepoke, play_output, play_map, play_both };
  struct row {
    const char* what;
    drive output, input;
    bool input_exists;  // else neither exists before the run
    program by;
  };
  const row rows[] = {
      {"output on C:, input on Z:", c, z, true, framepoke},
      {"output on Z:, input on C:", z, c, true, framepoke},
      {"output on Y:, input on C:", y, c, true, framepoke},
      {"output on C:, input on Y:", c, y, true, framepoke},
      {"a new file, output on C:, input on Z:", c, z, false, framepoke},
      {"a new file, output on Z:, input on C:", z, c, false, framepoke},
      {"a new file, output on Y:, input on Z:", y, z, false, framepoke},
      {"framepoke-play, output on C:, input on Z:", c, z, true, play_output},
      {"framepoke-play, output on Z:, input on C:", z, c, true, play_output},
      {"framepoke-play, output on Y:, input on C:", y, c, true, play_output},
      {"framepoke-play, map on C:, input on Z:", c, z, true, play_map},
      {"framepoke-play, map on Z:, input on Y:", z, y, true, play_map},
      {"framepoke-play, output on C:, map on Z:", c, z, true, play_both},
      {"framepoke-play, output on Y:, map on C:", y, c, true, play_both},
      {"framepoke-play, a new file, output on C:, map on Z:", c, z, false, play_both},
      {"framepoke-play, a new file, output on Y:, map on C:", y, c, false, play_both},
  };
  // framepoke-play's input, which the run would replace with its source
  // or its map.
  const std::string speedcode = "x_to_y:\r\n    lda #$01\r\n    sta S+$0000\r\n    rts\r\n";
  const fs::path subst = wine_prefix / "drive_c" / "framepoke-subst";
  ASSERT_TRUE(fs::is_directory(subst)) << "tests/wine_prefix.sh makes it";
  const fs::path files = subst / case_dir_.filename();
  fs::remove_all(files);
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fs::path dir = fresh_folder();
    write_file(dir / "a.bin", "AAAA");
    write_file(dir / "s.asm", speedcode);
    const fs::path there = files / std::to_string(&r - rows);
    fs::create_directories(there);
    const std::string kept = r.by == framepoke ? "ABAA" : speedcode;
    if (r.input_exists) write_file(there / "x.bin", kept);
    // -o takes at most 127 characters: an output on Z: goes through a short
    // link in /tmp to the same folder.
    std::string link = "/tmp/fpk-drives-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(link.data()));
    fs::remove(link);
    fs::create_directory_symlink(there, link);
    const auto name = [&](drive d, bool as_output) {
      const std::string relative = case_dir_.filename().string() + "\\" +
                                   std::to_string(&r - rows) + "\\x.bin";
      if (d == c) return "C:\\framepoke-subst\\" + relative;
      if (d == y) return "Y:\\" + relative;
      return z_drive_path((as_output ? fs::path(link) : there) / "x.bin");
    };
    const std::string output = name(r.output, true);
    const std::string input = name(r.input, false);
    const auto args = [&]() -> std::vector<std::string> {
      switch (r.by) {
        case framepoke: return {"-o", output, "a.bin", input};
        case play_output: return {"--define=S=1024", "-o", output, input};
        case play_map: return {"--define=S=1024", "--map=" + output, input};
        case play_both: return {"--define=S=1024", "-o", output, "--map=" + input, "s.asm"};
      }
      return {};
    }();
    outcome result = r.by == framepoke ? run(dir, args) : finish(start(dir, args, play_exe));
    fs::remove(link);
    if (r.by == framepoke) {
      EXPECT_EQ(1, result.status);
      EXPECT_EQ(crlf(expected_banner + "\nError: output file \"" + output +
                     "\" is also an input file.\n"),
                result.out);
      EXPECT_EQ("", result.err);
    } else {
      EXPECT_EQ(2, result.status);
      EXPECT_EQ("", result.out);
      EXPECT_EQ(crlf("framepoke-play: " + output +
                     (r.by == play_both ? ": is named for both the source and the map\n"
                                        : ": is also an input file\n")),
                result.err);
    }
    if (r.input_exists)
      EXPECT_EQ(kept, read_file(there / "x.bin")) << "the input must stay as it was";
    else
      EXPECT_FALSE(fs::exists(there / "x.bin")) << "the file the run created must be gone";
  }
  fs::remove_all(files);
}

// In code page 932 (Shift-JIS) the second byte of a character can be 0x5c,
// the backslash: U+8868 is 95 5c. Read byte by byte, "sub\<that>" would lose
// its last byte as a trailing separator.
TEST_F(WindowsProgram, BaseNameReadsTheDoubleByteAnsiCodePage) {
  if (!fs::exists(wine_locales / "ja_JP.UTF-8" / "LC_CTYPE"))
    SKIP_OR_FAIL_IN_CI("needs the ja_JP locale sources for localedef (Debian package locales)");
  const std::string utf8_name = "\xe8\xa1\xa8";   // U+8868 as the Unix file name
  const std::string ansi_name = "\x95\x5c";       // the same in code page 932
  const std::string routine = ansi_name +
                              "_to_a_bin:\n    lda #$41\n    sta INFILE_SRC+$0001\n    rts\n";
  for (const std::string& path : {"sub\\" + utf8_name, "sub\\" + utf8_name + "\\"}) {
    SCOPED_TRACE(path);
    fs::path dir = fresh_folder();
    write_file(dir / "a.bin", "AAAA");
    write_file(dir / "sub" / utf8_name, "ABAA");
    outcome result = run(dir, {path, "a.bin"}, "ja_JP.UTF-8");
    EXPECT_EQ(0, result.status);
    EXPECT_EQ(crlf(expected_banner + pair_report(ansi_name, "a.bin", ansi_name + "_to_a_bin") + "done!\n"),
              result.out);
    EXPECT_EQ("", result.err);
    EXPECT_EQ(crlf(routine), read_file(dir / "out.asm"));
  }
}

// The command line and fopen use the ANSI code page, so the same-file check
// must read names in it too; read in any other way, a name with a character
// beyond ASCII denotes another file, and the input would be emptied as the
// output. framepoke-play's check likewise, whose run would replace it with
// the player.
TEST_F(WindowsProgram, SameFileCheckReadsNamesInTheAnsiCodePage) {
  const fs::path play_exe = windows_exe.parent_path() / "framepoke-play.exe";
  if (!fs::exists(play_exe))
    SKIP_OR_FAIL_IN_CI("needs " + play_exe.string() + ", cross-built with framepoke.exe");
  const std::string speedcode = "x_to_y:\r\n    lda #$01\r\n    sta S+$0000\r\n    rts\r\n";
  struct row {
    std::string lc_all;
    std::string utf8_name;  // the Unix file name
    std::string ansi_name;  // what the program gets
  };
  const row rows[] = {
      {"C.UTF-8", "\xe2\x82\xac.bin", "\x80.bin"},     // the euro sign in code page 1252
      {"ja_JP.UTF-8", "\xe8\xa1\xa8.bin", "\x95\x5c.bin"},  // U+8868 in code page 932
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.lc_all);
    if (r.lc_all != "C.UTF-8")
      if (!fs::exists(wine_locales / r.lc_all / "LC_CTYPE"))
        SKIP_OR_FAIL_IN_CI("needs the ja_JP locale sources for localedef (Debian package locales)");
    fs::path dir = fresh_folder();
    write_file(dir / "a.bin", "AAAA");
    write_file(dir / "sub" / r.utf8_name, "ABAA");
    outcome result = run(dir, {"-o", "sub/" + r.utf8_name, "a.bin", "sub\\" + r.utf8_name},
                            r.lc_all);
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(crlf(expected_banner + "\nError: output file \"sub/" + r.ansi_name +
                   "\" is also an input file.\n"),
              result.out);
    EXPECT_EQ("ABAA", read_file(dir / "sub" / r.utf8_name)) << "the input must stay as it was";

    write_file(dir / "sub" / r.utf8_name, speedcode);
    result = finish(start(dir,
                          {"--define=S=1024", "-o", "sub/" + r.utf8_name, "sub\\" + r.utf8_name},
                          play_exe, r.lc_all));
    EXPECT_EQ(2, result.status);
    EXPECT_EQ("", result.out);
    EXPECT_EQ(crlf("framepoke-play: sub/" + r.ansi_name + ": is also an input file\n"), result.err);
    EXPECT_EQ(speedcode, read_file(dir / "sub" / r.utf8_name)) << "the input must stay as it was";
  }
}

// Each file of `dir` and what it holds, for telling that a run wrote none.
std::map<std::string, std::string> folder_contents(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = read_file(entry.path());
  return files;
}

// The command line reaches the program in the ANSI code page, converted with
// best fit: full-width letters became ASCII ones and so other files' names,
// Japanese letters in code page 1252 and the euro sign in code page 932 '?'.
// Every such argument, a file a wildcard pattern matches included, is
// refused before a file is opened, and named with what the code page lacks
// as <U+XXXX>. What the code page holds still works: the
// euro sign in 1252 and U+8868 in 932 (SameFileCheckReadsNamesInTheAnsiCodePage,
// BaseNameReadsTheDoubleByteAnsiCodePage).
TEST_F(WindowsProgram, RefusesAnArgumentTheAnsiCodePageCannotHold) {
  const fs::path play_exe = windows_exe.parent_path() / "framepoke-play.exe";
  const fs::path cost_exe = windows_exe.parent_path() / "framepoke-cost.exe";
  if (!fs::exists(play_exe) || !fs::exists(cost_exe))
    SKIP_OR_FAIL_IN_CI("needs framepoke-play.exe and framepoke-cost.exe, cross-built with framepoke.exe");
  const std::string fullwidth_frame = "\xef\xbd\x86\xef\xbd\x92\xef\xbd\x81\xef\xbd\x8d\xef\xbd\x85";
  const std::string shown_frame = "<U+FF46><U+FF52><U+FF41><U+FF4D><U+FF45>";
  const std::string katakana = "\xe3\x83\x95\xe3\x83\xac\xe3\x83\xbc\xe3\x83\xa0";  // "frame"
  const std::string shown_katakana = "<U+30D5><U+30EC><U+30FC><U+30E0>";
  const std::string euro = "\xe2\x82\xac";
  const std::string fullwidth_notes =
      "\xef\xbd\x8e\xef\xbd\x8f\xef\xbd\x94\xef\xbd\x85\xef\xbd\x93";  // "notes"
  const std::string fullwidth_play = "\xef\xbd\x90\xef\xbd\x8c\xef\xbd\x81\xef\xbd\x99";  // "play"
  const std::string speedcode = "x_to_y:\r\n    lda #$01\r\n    sta S+$0000\r\n    rts\r\n";
  const std::string framepoke_error = crlf(expected_banner + "\nError: ");
  struct row {
    std::string lc_all;
    fs::path program;
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  };
  const row rows[] = {
      {"C.UTF-8", windows_exe, {"-o", "out.asm", fullwidth_frame + "0.bin", fullwidth_frame + "1.bin"}, 1,
       framepoke_error + "argument \"" + shown_frame + "0.bin\" is outside the ANSI code page (1252).\r\n", ""},
      {"C.UTF-8", windows_exe, {"-o", fullwidth_notes + ".txt", "frame0.bin", "frame1.bin"}, 1,
       framepoke_error + "argument \"<U+FF4E><U+FF4F><U+FF54><U+FF45><U+FF53>.txt\" is outside the "
                         "ANSI code page (1252).\r\n", ""},
      // A pattern stands for its matches, the first of which is named.
      {"C.UTF-8", windows_exe, {"-o", "out.asm", fullwidth_frame + "*.bin"}, 1,
       framepoke_error + "argument \"" + shown_frame + "0.bin\" is outside the ANSI code page (1252).\r\n", ""},
      // A pattern the code page holds, whose matches it does not.
      {"C.UTF-8", windows_exe, {"-o", "out.asm", "sub\\*.bin"}, 1,
       framepoke_error + "argument \"sub\\" + shown_frame + "0.bin\" is outside the ANSI code page "
                         "(1252).\r\n", ""},
      {"C.UTF-8", windows_exe, {"-o", "out.asm", katakana + "0.bin", "frame1.bin"}, 1,
       framepoke_error + "argument \"" + shown_katakana + "0.bin\" is outside the ANSI code page (1252).\r\n", ""},
      {"ja_JP.UTF-8", windows_exe, {"-o", euro + ".asm", "frame0.bin", "frame1.bin"}, 1,
       framepoke_error + "argument \"<U+20AC>.asm\" is outside the ANSI code page (932).\r\n", ""},
      {"C.UTF-8", play_exe, {"--define=S=1024", "-o", fullwidth_play + ".asm", "s.asm"}, 2, "",
       "framepoke-play: argument \"<U+FF50><U+FF4C><U+FF41><U+FF59>.asm\" is outside the ANSI code "
       "page (1252)\r\nTry 'framepoke-play --help' for more information.\r\n"},
      {"ja_JP.UTF-8", play_exe, {"--define=S=1024", "--map=" + euro + ".txt", "s.asm"}, 2, "",
       "framepoke-play: argument \"--map=<U+20AC>.txt\" is outside the ANSI code page (932)\r\n"
       "Try 'framepoke-play --help' for more information.\r\n"},
      {"C.UTF-8", cost_exe, {katakana + ".asm"}, 2, "",
       "framepoke-cost: argument \"" + shown_katakana + ".asm\" is outside the ANSI code page (1252)\r\n"
       "Try 'framepoke-cost --help' for more information.\r\n"},
      {"ja_JP.UTF-8", cost_exe, {"s.asm", euro + ".asm"}, 2, "",
       "framepoke-cost: argument \"<U+20AC>.asm\" is outside the ANSI code page (932)\r\n"
       "Try 'framepoke-cost --help' for more information.\r\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.program.filename().string() + " " + r.lc_all + " " + r.args.back());
    if (r.lc_all != "C.UTF-8" && !fs::exists(wine_locales / r.lc_all / "LC_CTYPE"))
      SKIP_OR_FAIL_IN_CI("needs the ja_JP locale sources for localedef (Debian package locales)");
    const fs::path dir = fresh_folder();
    // Each name beside the file its best-fit conversion names.
    write_file(dir / "frame0.bin", "AAAA");
    write_file(dir / "frame1.bin", "ABAA");
    write_file(dir / (fullwidth_frame + "0.bin"), "AAAA");
    write_file(dir / (fullwidth_frame + "1.bin"), "ABAA");
    write_file(dir / (katakana + "0.bin"), "AAAA");
    write_file(dir / "sub" / (fullwidth_frame + "0.bin"), "AAAA");
    write_file(dir / "sub" / "frame1.bin", "ABAA");
    write_file(dir / "notes.txt", "notes\r\n");
    write_file(dir / (fullwidth_notes + ".txt"), "notes\r\n");
    write_file(dir / "play.asm", "old\r\n");
    write_file(dir / "s.asm", speedcode);
    write_file(dir / (katakana + ".asm"), speedcode);
    write_file(dir / (euro + ".asm"), speedcode);
    const std::map<std::string, std::string> before = folder_contents(dir);
    const outcome got = finish(start(dir, r.args, r.program, r.lc_all));
    EXPECT_EQ(r.status, got.status);
    EXPECT_EQ(r.out, got.out);
    EXPECT_EQ(r.err, got.err);
    EXPECT_EQ(before, folder_contents(dir)) << "no file may be written";
  }
}

// The standard output and error are file handles under Wine as well: the
// volume serial number and file index tell them from other files.
TEST_F(WindowsProgram, RefusesAnOutputFileThatIsTheStandardOutputOrError) {
  // The captured standard output is ..\stdout, seen from the working folder.
  for (const char* outfile : {"..\\stdout", "..\\STDOUT", "C:..\\sub\\..\\stdout"}) {
    SCOPED_TRACE(outfile);
    fs::path dir = fresh_folder();
    write_file(dir / "a.bin", "AAAA");
    write_file(dir / "b.bin", "ABAA");
    fs::create_directories(dir.parent_path() / "sub");
    outcome result = run(dir, {"-o", outfile, "a.bin", "b.bin"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(crlf(expected_banner), result.out) << "the banner only, nothing of a routine";
    EXPECT_EQ(crlf("\nError: output file \"" + std::string(outfile) + "\" is also the standard output.\n"),
              result.err);
  }
  // The standard error likewise, ..\stderr; its message goes to the
  // standard output, and the file keeps what it held.
  {
    fs::path dir = fresh_folder();
    write_file(dir / "a.bin", "AAAA");
    write_file(dir / "b.bin", "ABAA");
    outcome result = run(dir, {"-o", "..\\stderr", "a.bin", "b.bin"});
    EXPECT_EQ(1, result.status);
    EXPECT_EQ(crlf(expected_banner + "\nError: output file \"..\\stderr\" is also the standard error.\n"),
              result.out);
    EXPECT_EQ("", result.err);
  }
  fs::path dir = fresh_folder();
  write_file(dir / "a.bin", "AAAA");
  write_file(dir / "b.bin", "ABAA");
  outcome result = run(dir, {"-o", "..\\other.asm", "a.bin", "b.bin"});
  EXPECT_EQ(0, result.status);
  EXPECT_EQ("", result.err);
}

// What a terminal got from Wine's console, without its control sequences
// and carriage returns.
std::string without_control_sequences(const std::string& terminal) {
  std::string shown;
  for (std::size_t i = 0; i < terminal.size(); ++i) {
    if (terminal[i] == '\x1b' && i + 1 < terminal.size() && terminal[i + 1] == '[') {
      for (i += 2; i < terminal.size(); ++i)
        if (std::isalpha(static_cast<unsigned char>(terminal[i]))) break;
    } else if (terminal[i] != '\r') {
      shown += terminal[i];
    }
  }
  return shown;
}

// The most WriteFile calls of one thread on one handle in Wine's file trace;
// nothing when the trace names none.
std::optional<std::size_t> most_writes_to_one_handle(const std::string& trace) {
  std::map<std::string, std::size_t> writes;  // by thread and handle
  std::size_t most = 0;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const std::string call = ":trace:file:WriteFile ";
    const std::size_t at = line.find(call);
    if (at == std::string::npos) continue;
    most = std::max(most, ++writes[line.substr(0, line.find(' ', at + call.size()))]);
  }
  if (writes.empty()) return std::nullopt;
  return most;
}

// The C runtime writes a console's standard output a character at a time,
// so the programs hand the console their text in pieces of their own. Wine
// gives a program started on a terminal a console, and its file trace names
// every WriteFile: the console is the handle one thread writes most often.
TEST_F(WindowsProgram, AConsoleGetsWholeLinesOrLargerPieces) {
  const std::optional<fs::path> script = find_in_path("script");
  if (!script) SKIP_OR_FAIL_IN_CI("needs script (Debian package bsdutils)");
  const fs::path cost_exe = windows_exe.parent_path() / "framepoke-cost.exe";
  if (!fs::exists(cost_exe))
    SKIP_OR_FAIL_IN_CI("needs " + cost_exe.string() + ", built with framepoke.exe");
  struct row {
    const char* what;
    fs::path program;
    std::vector<std::string> args;
    int status;
  };
  const row rows[] = {
      {"framepoke over three pairs", windows_exe,
       {"frame0.bin", "frame1.bin", "frame2.bin", "frame3.bin"}, 0},
      {"framepoke stopped by an error", windows_exe, {"frame0.bin", "frame1.bin", "short.bin"}, 1},
      {"framepoke's help", windows_exe, {}, 0},
      {"framepoke-cost's table", cost_exe, {"routines.asm"}, 0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fs::path dir = fresh_folder();
    write_frames(dir);
    write_file(dir / "short.bin", "\x01");
    write_file(dir / "routines.asm", frame_routines);
    // The text as a file gets it, to be found on the console.
    const outcome as_file = finish(start(dir, r.args, r.program));
    ASSERT_EQ(r.status, as_file.status);

    std::string command = shell_quote(wine_->string()) + " " + shell_quote(r.program.string());
    for (const std::string& arg : r.args) command += " " + shell_quote(arg);
    command += " 2>../trace";
    run_options options = wine_options(dir);
    for (auto& [name, value] : options.environment)
      if (name == "WINEDEBUG") value = "trace+file";
    const outcome on_console =
        run_command(dir, {script->string(), "-qec", command, "/dev/null"}, options);
    EXPECT_EQ(r.status, on_console.status);

    const std::optional<std::size_t> most =
        most_writes_to_one_handle(read_file(dir.parent_path() / "trace"));
    ASSERT_TRUE(most) << "no WriteFile in Wine's trace: is this Wine built without traces?";
    const std::string& text = as_file.out;
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    EXPECT_LE(*most, lines) << "console writes for " << lines << " lines";

    // Every word of the text, in order: the console draws some runs of
    // spaces as cursor moves.
    const std::string shown = without_control_sequences(on_console.out);
    std::istringstream words(text);
    std::size_t from = 0;
    for (std::string word; words >> word;) {
      const std::size_t found = shown.find(word, from);
      ASSERT_NE(std::string::npos, found) << word << " not on the console after " << from << ":\n"
                                          << shown;
      from = found + word.size();
    }
  }
}

// STATUS_CONTROL_C_EXIT (0xC000013A), as Wine hands it on: its low byte.
constexpr int control_c_exit = 0x3a;

// Wine turns SIGINT into Ctrl-C, which the program's console control handler
// receives on a thread of its own, as on Windows.
TEST_F(WindowsProgram, CtrlCLeavesOnlyWholeRoutines) {
  fs::path dir = fresh_folder();
  std::string zeros(300000, '\0'), counting(300000, '\0');
  for (std::size_t i = 0; i < counting.size(); ++i) counting[i] = static_cast<char>(1 + i % 255);
  write_file(dir / "z", zeros);
  write_file(dir / "c", counting);
  const std::vector<std::string> args = {"z", "c", "z", "c", "z", "c"};
  ASSERT_EQ(0, run(dir, args).status);
  const std::string complete = read_file(dir / "out.asm");
  std::vector<std::size_t> routine_ends;
  for (std::size_t at = 0; (at = complete.find("    rts\r\n", at)) != std::string::npos;)
    routine_ends.push_back(at += 9);
  ASSERT_EQ(5u, routine_ends.size());

  int interrupted = 0;
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE("run " + std::to_string(i));
    fs::remove(dir / "out.asm");
    const started_run started = start(dir, args);
    // Once the first routine is under way, at a later moment each run.
    std::error_code ec;
    for (int wait = 0; wait < 30000; ++wait) {
      if (fs::file_size(dir / "out.asm", ec) > 0 && !ec) break;
      usleep(1000);
    }
    usleep(static_cast<useconds_t>(i * 15000));
    std::uintmax_t size_before = fs::file_size(dir / "out.asm", ec);
    if (ec) size_before = 0;
    kill(started.pid, SIGINT);
    const outcome result = finish(started);
    const std::string left = read_file(dir / "out.asm");
    EXPECT_EQ(0, complete.compare(0, left.size(), left)) << "not a prefix of the whole output";
    EXPECT_TRUE(left.empty() ||
                std::find(routine_ends.begin(), routine_ends.end(), left.size()) != routine_ends.end())
        << "ends inside a routine, after " << left.size() << " bytes";
    std::size_t kept = 0;
    for (std::size_t end : routine_ends)
      if (end < size_before) kept = end;
    EXPECT_GE(left.size(), kept) << "cut back too far: " << size_before << " bytes before";
    if (result.status == 0) continue;  // done before the signal came
    EXPECT_EQ(control_c_exit, result.status);
    ++interrupted;
  }
  EXPECT_GE(interrupted, 4);
}

TEST_F(WindowsProgram, CtrlCEndsTheRunAtOnceWhileItWaitsForInput) {
  fs::path dir = fresh_folder();
  write_file(dir / "a.bin", "AAAA");
  write_file(dir / "b.bin", "ABAA");
  ASSERT_EQ(0, mkfifo((dir / "fifo").c_str(), 0600));
  // A writer that never writes: the run waits in its first read.
  const int writer = ::open((dir / "fifo").c_str(), O_RDWR);
  ASSERT_GE(writer, 0);
  const started_run started = start(dir, {"a.bin", "b.bin", "fifo"});
  const std::string routine = crlf("a_bin_to_b_bin:\n    lda #$42\n    sta INFILE_SRC+$0001\n    rts\n");
  for (int wait = 0; wait < 30000 && read_file(dir / "out.asm") != routine; ++wait) usleep(1000);
  usleep(200000);
  const auto sent = std::chrono::steady_clock::now();
  kill(started.pid, SIGINT);
  const outcome result = finish(started);
  ::close(writer);
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(10));
  EXPECT_EQ(control_c_exit, result.status);
  EXPECT_EQ(routine, read_file(dir / "out.asm"));
}

// Ctrl-Break and closing the console cannot be sent under Wine; the probe
// calls the handler with them while it writes as framepoke does.
TEST_F(WindowsProgram, ConsoleEventsCutTheRoutineBackAndEndTheRun) {
  const fs::path probe = windows_exe.parent_path() / "framepoke_console_event_probe.exe";
  if (!fs::exists(probe)) SKIP_OR_FAIL_IN_CI("needs " + probe.string() + ", built with framepoke.exe");
  const std::string first = crlf("first:\n    rts\n");
  struct row {
    std::string event;  // CTRL_C_EVENT 0, CTRL_BREAK_EVENT 1, CTRL_CLOSE_EVENT 2, CTRL_LOGOFF_EVENT 5
    std::string when;
    int status;
  };
  const row rows[] = {
      {"0", "writing", control_c_exit}, {"1", "writing", control_c_exit},
      {"2", "writing", control_c_exit}, {"1", "between", control_c_exit},
      {"2", "between", control_c_exit},
      {"5", "writing", 0},  // not the handler's: the run goes on
  };
  for (const row& r : rows) {
    SCOPED_TRACE("event " + r.event + " " + r.when);
    fs::path dir = fresh_folder();
    const outcome result = finish(start(dir, {r.event, r.when}, probe));
    EXPECT_EQ(r.status, result.status) << result.out;
    if (r.status == 0)
      EXPECT_EQ(first + crlf("second:\n" + std::string(300000, 'x') + std::string(300000, 'y') +
                             "    rts\n"),
                read_file(dir / "out.asm"));
    else
      EXPECT_EQ(first, read_file(dir / "out.asm"));
  }
}

// Another run holds the output file open (the probe, writing as framepoke
// does): a run on the same file fails at once and leaves it alone.
TEST_F(WindowsProgram, ASecondRunOnTheSameOutputFailsAndLeavesTheFirstAlone) {
  const fs::path probe = windows_exe.parent_path() / "framepoke_console_event_probe.exe";
  if (!fs::exists(probe)) SKIP_OR_FAIL_IN_CI("needs " + probe.string() + ", built with framepoke.exe");
  const fs::path dir = fresh_folder();
  write_file(dir / "a.bin", std::string(5, '\0'));
  write_file(dir / "b.bin", std::string("\x01\x02\x02\x00\x05", 5));
  const started_run holder = start(dir, {"hold"}, probe);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!fs::exists(dir / "held") && std::chrono::steady_clock::now() < deadline) usleep(10000);
  ASSERT_TRUE(fs::exists(dir / "held"));

  const outcome second = run(dir, {"a.bin", "b.bin"});
  EXPECT_EQ(crlf(expected_banner + "\nError: output file \"out.asm\" is in use by another run.\n"),
            second.out);
  EXPECT_EQ(1, second.status);
  write_file(dir / "release", "");
  const outcome first = finish(holder);
  EXPECT_EQ(0, first.status) << first.out;
  EXPECT_EQ(crlf("first:\n    rts\n"), read_file(dir / "out.asm"));

  // Free again once the holder is done.
  EXPECT_EQ(0, run(dir, {"a.bin", "b.bin"}).status);
}

// framepoke-cost.exe: the names it meets on Windows and the help word.
class WindowsCostProgram : public WindowsProgram {
 protected:
  void SetUp() override {
    WindowsProgram::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    if (!fs::exists(cost_exe_))
      SKIP_OR_FAIL_IN_CI("needs " + cost_exe_.string() + ", built with framepoke.exe");
  }
  outcome cost(const fs::path& cwd, const std::vector<std::string>& args) const {
    return finish(start(cwd, args, cost_exe_));
  }
  const fs::path cost_exe_ = windows_exe.parent_path() / "framepoke-cost.exe";
};

// A pattern that matched nothing reaches the program as it was typed, and
// the C library refuses it as a file name: to the user there is no such
// file, as for any other name of no file.
TEST_F(WindowsCostProgram, ANameOfNoFileIsNamedAsSuch) {
  const fs::path dir = fresh_folder();
  write_file(dir / "a.asm", "a_to_b:\n    rts\n");
  for (const std::string name : {"nomatch*.asm", "no?.asm", "a<b.asm", "a|b.asm", "nothing.asm"}) {
    const outcome got = cost(dir, {name});
    EXPECT_EQ("", got.out) << name;
    EXPECT_EQ(crlf("framepoke-cost: " + name + ": No such file or directory\n"), got.err);
    EXPECT_EQ(2, got.status) << name;
  }
  // With a file that reads beside it, that file is reported.
  const outcome got = cost(dir, {"a.asm", "nomatch*.asm"});
  EXPECT_EQ(crlf("routine  stores  loads  incs  bytes  cycles  PAL %  NTSC %\n"
                 "a_to_b        0      0     0      1       6   0.03    0.04\n"
                 "total         0      0     0      1       6   0.03    0.04\n"),
            got.out);
  EXPECT_EQ(crlf("framepoke-cost: nomatch*.asm: No such file or directory\n"), got.err);
  EXPECT_EQ(2, got.status);
}

// "/?" is help, wherever it stands before "--"; after it, a file name. (As
// a pattern it would stand for a file of a one-character name in the
// drive's root folder; the Wine prefix's C:\ has none.)
TEST_F(WindowsCostProgram, SlashQuestionMarkIsHelp) {
  const fs::path dir = fresh_folder();
  const outcome help = cost(dir, {"--help"});
  ASSERT_EQ(0u, help.out.find(crlf("Usage: framepoke-cost [OPTION]... FILE...\n"))) << help.out;
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"/?"}, {"nothing.asm", "/?"}, {"/?", "--frobnicate"}}) {
    const outcome got = cost(dir, args);
    EXPECT_EQ(help.out, got.out) << ::testing::PrintToString(args);
    EXPECT_EQ("", got.err);
    EXPECT_EQ(0, got.status);
  }
  const outcome file = cost(dir, {"--", "/?"});
  EXPECT_EQ("", file.out);
  EXPECT_EQ(crlf("framepoke-cost: /?: No such file or directory\n"), file.err);
  EXPECT_EQ(2, file.status);
}

// What Windows editors and Windows PowerShell 5 save: a UTF-8 file with a
// byte-order mark, and UTF-16.
TEST_F(WindowsCostProgram, PassesOverAUtf8MarkAndNamesUtf16) {
  const fs::path dir = fresh_folder();
  const std::string routines = "a_to_b:\r\n    lda #$01\r\n    sta L+$0000\r\n    rts\r\n";
  std::string little = "\xff\xfe";
  for (char c : routines) little += std::string{c, '\0'};
  write_file(dir / "mark.asm", "\xef\xbb\xbf" + routines);
  write_file(dir / "ps.asm", little);
  const outcome got = cost(dir, {"mark.asm", "ps.asm"});
  EXPECT_EQ(crlf("routine  stores  loads  incs  bytes  cycles  PAL %  NTSC %\n"
                 "a_to_b        1      1     0      6      12   0.06    0.07\n"
                 "total         1      1     0      6      12   0.06    0.07\n"),
            got.out);
  EXPECT_EQ(crlf("framepoke-cost: ps.asm: is UTF-16; save it as UTF-8 or ASCII\n"), got.err);
  EXPECT_EQ(2, got.status);
}

// framepoke-play.exe reads CR LF speedcode and writes its source in CR LF,
// to a file (made beside it and renamed over an old one) and to the
// console, with the Linux program's text; a fault goes to the standard
// error, status 2.
TEST_F(WindowsProgram, FramepokePlayWritesTheLinuxSourceInCrLf) {
  const fs::path play_exe = windows_exe.parent_path() / "framepoke-play.exe";
  if (!fs::exists(play_exe))
    SKIP_OR_FAIL_IN_CI("needs " + play_exe.string() + ", cross-built with framepoke.exe");
  const fs::path dir = fresh_folder();
  write_file(dir / "s.asm", crlf(frame_routines));
  write_file(dir / "p.asm", "old\r\n");
  const fs::path linux_dir = dir.parent_path() / "linux";
  fs::create_directories(linux_dir);
  write_file(linux_dir / "s.asm", frame_routines);
  const outcome native = run_command(
      linux_dir, {FRAMEPOKE_PLAY_BINARY, "--define=INFILE_SRC=1024", "--frame-budget=200", "s.asm"});
  ASSERT_EQ(0, native.status) << native.err;

  outcome got = finish(start(dir, {"--define=INFILE_SRC=1024", "--frame-budget=200", "-o", "p.asm",
                                   "s.asm"}, play_exe));
  EXPECT_EQ(0, got.status) << got.err;
  EXPECT_EQ("", got.out);
  EXPECT_EQ(crlf(native.out), read_file(dir / "p.asm"));
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dir)) files += entry.is_regular_file();
  EXPECT_EQ(2u, files) << "a temporary file was left";

  got = finish(start(dir, {"--define=INFILE_SRC=1024", "--frame-budget=200", "s.asm"}, play_exe));
  EXPECT_EQ(0, got.status) << got.err;
  EXPECT_EQ(crlf(native.out), got.out);

  got = finish(start(dir, {"s.asm"}, play_exe));
  EXPECT_EQ(2, got.status);
  EXPECT_EQ("framepoke-play: s.asm:3: label INFILE_SRC is not defined: give "
            "--define=INFILE_SRC=ADDRESS\r\n",
            got.err);
}

// NUL is written into as the device it is, as framepoke writes it, both as
// framepoke-play's output and as its map; and one new file named for both
// in two cases is refused, as Windows would make it once and replace the
// map with the source.
TEST_F(WindowsProgram, FramepokePlayWritesIntoNulAndTellsOneNewFileInAnyCase) {
  const fs::path play_exe = windows_exe.parent_path() / "framepoke-play.exe";
  if (!fs::exists(play_exe))
    SKIP_OR_FAIL_IN_CI("needs " + play_exe.string() + ", cross-built with framepoke.exe");
  const fs::path dir = fresh_folder();
  write_file(dir / "s.asm", crlf(frame_routines));
  const std::vector<std::string> defines = {"--define=INFILE_SRC=1024", "s.asm"};
  const outcome printed = finish(start(dir, defines, play_exe));
  ASSERT_EQ(0, printed.status) << printed.err;
  const std::vector<std::string> before = {"s.asm"};
  struct row {
    std::vector<std::string> options;
    std::string out;
  };
  for (const row& r : std::vector<row>{{{"-o", "NUL"}, ""},
                                       {{"--map=NUL"}, printed.out}}) {
    std::vector<std::string> args = r.options;
    args.insert(args.end(), defines.begin(), defines.end());
    const outcome got = finish(start(dir, args, play_exe));
    EXPECT_EQ("", got.err) << ::testing::PrintToString(args);
    EXPECT_EQ(0, got.status) << ::testing::PrintToString(args);
    EXPECT_EQ(r.out, got.out) << ::testing::PrintToString(args);
  }
  const outcome both =
      finish(start(dir, {"--define=INFILE_SRC=1024", "--map=p.asm", "-o", "P.ASM", "s.asm"}, play_exe));
  EXPECT_EQ(crlf("framepoke-play: P.ASM: is named for both the source and the map\n"), both.err);
  EXPECT_EQ(2, both.status);
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  EXPECT_EQ(before, names);
}

}  // namespace
