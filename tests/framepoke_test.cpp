#include "framepoke.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <clocale>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "help_text.h"
#include "locale_support.h"

TEST(RunFramepoke, RunsThatEndBeforeAnyFileIsTouched) {
  std::ostringstream banner_stream, help_stream;
  print_info(banner_stream);
  print_help(help_stream);
  const std::string banner = banner_stream.str();
  const std::string help = banner + help_stream.str();
  const struct {
    std::vector<const char*> argv;
    int status;
    std::string out;
    std::string err;
  } rows[] = {
      {{"fp"}, 0, help, ""},
      {{"fp", "-h", "-i", "abc"}, 0, help, ""},
      {{"fp", "-?"}, 0, help, ""},
      {{"fp", "--help", "a", "b"}, 0, help, ""},
      {{"fp", "-help"}, 0, help, ""},
      {{"fp", "-H"}, 1, banner + "\nError: no files specified.\n", "fp: unknown option -- H\n"},
      {{"fp", "-i"}, 1, banner + "\nError: no files specified.\n",
       "fp: option requires an argument -- i\n"},
      {{"fp", "x.bin"}, 1, banner + "\nError: no destination file given.\n", ""},
      {{"fp", "-i", "-1", "a", "b"}, 1,
       banner + "\nError: -i needs an integer value for string intendation\n", ""},
  };
  for (const auto& row : rows) {
    std::string trace;
    for (const char* a : row.argv) trace += std::string(" ") + a;
    SCOPED_TRACE(trace);
    std::vector<const char*> argv = row.argv;
    argv.push_back(nullptr);
    std::ostringstream out, err;
    EXPECT_EQ(row.status, run_framepoke(static_cast<int>(row.argv.size()), argv.data(), out, err));
    EXPECT_EQ(row.out, out.str());
    EXPECT_EQ(row.err, err.str());
  }
}

// The user's character set comes from the environment: in UTF-8 "\xc3\xa9" is
// one character, and with ':' after it a drive designator.
TEST(RunFramepoke, ReadsBaseNamesInTheUsersLocale) {
  const generated_locale* made = c_utf8();
  if (made && !made->problem.empty()) {
    if (under_ci()) FAIL() << made->problem;
    GTEST_SKIP() << made->problem;
  }
  std::ostringstream banner;
  print_info(banner);
  const std::string name = "fp_locale_" + std::to_string(getpid()) + ".asm";
  const std::string outfile = (std::filesystem::path(testing::TempDir()) / name).string();
  const char* argv[] = {"fp", "-o", outfile.c_str(), "\xc3\xa9:x", "b", nullptr};
  for (const char* locale : {"C.UTF-8", "C"}) {
    SCOPED_TRACE(locale);
    const std::string base = locale == std::string("C") ? "\xc3\xa9:x" : "x";
    std::ostringstream out, err;
    {
      scoped_env path("LOCPATH", made ? made->folder.c_str() : nullptr);
      scoped_env all("LC_ALL", locale);
      EXPECT_EQ(1, run_framepoke(5, argv, out, err));
    }
    std::setlocale(LC_CTYPE, "C");
    EXPECT_EQ(banner.str() + "src filename:      " + base +
                  "\ndst filename:      b\nskip bytes:        0\noutput filename:   " + outfile +
                  "\nlabel:             INFILE_SRC\nregister:          a\n"
                  "\nError: couldn't read file \"\xc3\xa9:x\".\n",
              out.str());
    EXPECT_EQ("", err.str());
  }
  std::filesystem::remove(outfile);
}
