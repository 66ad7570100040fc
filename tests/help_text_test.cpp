#include "help_text.h"

#include <gtest/gtest.h>

#include "expected_help.h"

#include <sstream>
#include <string>
#include <vector>

namespace {

// Splits at line feeds; fails the test when the text does not end with one.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    if (end == std::string::npos) {
      ADD_FAILURE() << "last line has no line feed: [" << text.substr(begin) << "]";
      end = text.size();
    }
    lines.push_back(text.substr(begin, end - begin));
    begin = end + 1;
  }
  return lines;
}

}  // namespace

TEST(Banner, FiveLinesWithRulesAndARightAlignedCredit) {
  std::ostringstream out;
  print_info(out);
  const std::vector<std::string> lines = lines_of(out.str());
  ASSERT_EQ(5u, lines.size());
  const std::string rule(79, '=');
  EXPECT_EQ(rule, lines[0]);
  EXPECT_EQ("framepoke - Frame Poke Builder - Version 1.0", lines[1]);
  EXPECT_EQ(rule, lines[3]);
  EXPECT_EQ("", lines[4]);

  const std::string& credit = lines[2];
  ASSERT_EQ(79u, credit.size());
  EXPECT_EQ(' ', credit.front()) << "the credit is right-aligned behind spaces";
  EXPECT_NE(' ', credit.back()) << "the credit ends in column 79";
}

TEST(HelpText, IsExact) {
  const std::vector<std::string> expected = lines_of(expected_help);
  ASSERT_EQ(46u, expected.size());

  std::ostringstream out;
  print_help(out);
  const std::vector<std::string> lines = lines_of(out.str());
  ASSERT_EQ(expected.size(), lines.size());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE("help line " + std::to_string(i + 1));
    EXPECT_EQ(expected[i], lines[i]);
    if (i == 2) {
      EXPECT_EQ(79u, lines[i].size());
      EXPECT_EQ("    ", lines[i].substr(lines[i].size() - 4));
    } else if (!lines[i].empty()) {
      EXPECT_NE(' ', lines[i].back()) << "no trailing spaces";
    }
  }
}

TEST(HelpWord, OnlyTheFourWordsExactly) {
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
