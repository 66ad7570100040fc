/*
 * Holds the banner, the help text and the recognition of help words to their exact expected
 * values, capturing the printed texts in string streams.
 */
#include "help_text.h"

#include <gtest/gtest.h>

#include "expected_text.h"

#include <sstream>
#include <string>

TEST(Banner, IsExact) {
  std::ostringstream out;
  print_info(out);
  EXPECT_EQ(expected_banner, out.str());
}

TEST(HelpText, IsExact) {
  std::ostringstream out;
  print_help(out);
  EXPECT_EQ(expected_help, out.str());
}

TEST(HelpWord, OnlyTheFourWordsExactly) {
  // Near misses differ from an accepted word only in case, dashes, a space or an extra character.
  const struct {
    const char* argument;
    bool help;
  } rows[] = {
      {"-h", true},    {"-help", true}, {"-?", true},  {"--help", true}, {"-H", false},
      {"-Help", false}, {"--h", false},  {"-hh", false}, {"h", false},    {"help", false},
      {"--HELP", false}, {"-help ", false}, {" -h", false}, {"-", false}, {"", false},
      {"---help", false}, {"-?x", false},
  };
  for (const auto& row : rows) EXPECT_EQ(row.help, is_help_word(row.argument)) << row.argument;
}
