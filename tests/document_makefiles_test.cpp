// The Makefiles that the README and the manual pages show, taken from the
// documents and run with make on the example frames and the built programs:
// each must stop the build when its budget is lowered, on the next make and
// on the one after, and pass again once the budget is put back. A budget
// checked by a rule that writes its report to a file would pass a lowered
// budget for as long as that file is up to date.

#include <regex>
#include <sstream>

#include "run_support.h"

namespace fs = std::filesystem;

namespace {

// The documents, and how many Makefiles each shows: a Makefile whose block
// is no longer found as one must not go unchecked.
struct document_row {
  const char* file;  // below the source folder
  std::size_t makefiles;
};
const document_row documents[] = {
    {"README.md", 0},
    {"doc/framepoke.1", 1},
    {"doc/framepoke-cost.1", 1},
};

// The lines between a Markdown fence opened with ```make and its close.
std::vector<std::string> markdown_makefiles(const std::string& text) {
  std::vector<std::string> found;
  std::istringstream in(text);
  std::string line, block;
  bool inside = false;
  while (std::getline(in, line)) {
    if (!inside) {
      inside = line == "```make";
      block.clear();
    } else if (line == "```") {
      found.push_back(block);
      inside = false;
    } else {
      block += line + '\n';
    }
  }
  return found;
}

// A roff example's line as it reads on the page, for the escapes the pages
// use in examples.
std::string unescaped_roff(const std::string& line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '\\' || i + 1 == line.size()) {
      out += line[i];
    } else if (line.compare(i + 1, 3, "(aq") == 0) {
      out += '\'';
      i += 3;
    } else if (line[i + 1] == '&') {
      ++i;
    } else if (line[i + 1] == 'e') {
      out += '\\';
      ++i;
    } else {  // \- and \\ stand for the character after the backslash
      out += line[++i];
    }
  }
  return out;
}

// The examples between .EX and .EE that hold a recipe, a line that begins
// with a tab.
std::vector<std::string> roff_makefiles(const std::string& text) {
  std::vector<std::string> found;
  std::istringstream in(text);
  std::string line, block;
  bool inside = false, recipe = false;
  while (std::getline(in, line)) {
    if (line == ".EX") {
      inside = true;
      recipe = false;
      block.clear();
    } else if (inside && line == ".EE") {
      if (recipe) found.push_back(block);
      inside = false;
    } else if (inside) {
      recipe = recipe || (!line.empty() && line[0] == '\t');
      block += unescaped_roff(line) + '\n';
    }
  }
  return found;
}

// True when a rule of `makefile` names `target` before its colon.
bool has_rule_for(const std::string& makefile, const std::string& target) {
  std::istringstream in(makefile);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '\t') continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos || line.compare(colon, 2, ":=") == 0) continue;
    std::istringstream targets(line.substr(0, colon));
    std::string word;
    while (targets >> word)
      if (word == target) return true;
  }
  return false;
}

// The budgets a Makefile sets: a number given to --budget, --step-budget or
// --bytes-budget, or assigned to a variable whose name ends in BUDGET.
const std::regex budget_pattern(
    "(--(step-|bytes-)?budget[ =]|BUDGET[ \t]*[?:+]?=[ \t]*)([0-9]+)");

// 100 cycles and 100 bytes: less than any routine of the example frames
// takes, and so less than any of their frame steps.
const char* const lowered_budget = "100";

class DocumentMakefiles : public tool_test {
 protected:
  // The speedcode that a Makefile uses without a rule of its own, made as
  // the user's other rules would make it.
  void make_speedcode_it_needs(const std::string& makefile) {
    const struct {
      const char* file;
      const char* label;
      const char* frames;
    } speedcode[] = {{"screen.asm", "SCREEN", "screen"}, {"colour.asm", "COLOUR", "colour"}};
    for (const auto& s : speedcode) {
      if (makefile.find(s.file) == std::string::npos || has_rule_for(makefile, s.file)) continue;
      std::vector<std::string> args = {"-l", s.label, "-o", s.file};
      for (char f : {'0', '1', '2', '3', '0'}) args.push_back(std::string(s.frames) + f + ".bin");
      const outcome made = run(args);
      ASSERT_EQ(0, made.status) << made.out << made.err;
    }
  }

  // make in the test's folder: the built programs first in PATH, and the
  // variables that a Makefile around the example defines (the programs,
  // the frame lists) in the environment, where the example's own
  // assignments take precedence.
  outcome make() {
    run_options options;
    const char* path = std::getenv("PATH");
    options.environment = {
        {"PATH", (dir_ / "bin").string() + ":" + (path ? path : "/usr/bin:/bin")},
        {"FRAMEPOKE", FRAMEPOKE_BINARY},
        {"FRAMEPOKE_COST", FRAMEPOKE_COST_BINARY},
        {"SCREENS", "screen0.bin screen1.bin screen2.bin screen3.bin"},
        {"COLOURS", "colour0.bin colour1.bin colour2.bin colour3.bin"},
    };
    options.unset_environment = {"MAKEFLAGS", "MAKELEVEL", "MFLAGS"};
    options.stderr_to_stdout = true;
    return run_command(dir_, {"make"}, options);
  }

  // Runs `makefile` with its budget, lowered twice, and put back.
  void check(const std::string& makefile) {
    for (const char* made : {"screen.asm", "colour.asm", "cost.txt"}) fs::remove(dir_ / made);
    const auto budgets =
        std::distance(std::sregex_iterator(makefile.begin(), makefile.end(), budget_pattern),
                      std::sregex_iterator());
    ASSERT_EQ(1, budgets) << "a Makefile to check sets one budget";
    std::smatch budget;
    std::regex_search(makefile, budget, budget_pattern);
    std::string lowered = makefile;
    lowered.replace(static_cast<std::size_t>(budget.position(3)),
                    static_cast<std::size_t>(budget.length(3)), lowered_budget);

    make_speedcode_it_needs(makefile);
    write_file(dir_ / "Makefile", makefile);
    outcome made = make();
    ASSERT_EQ(0, made.status) << made.out;

    // The budget lowered in the Makefile, as a user edits it; make has
    // made everything before, so only a check that runs anew sees it.
    const std::regex over(std::string("more than the (step |bytes )?budget of ") + lowered_budget);
    write_file(dir_ / "Makefile", lowered);
    for (const char* which : {"the next make", "the make after it"}) {
      made = make();
      EXPECT_NE(0, made.status) << which << ":\n" << made.out;
      EXPECT_TRUE(std::regex_search(made.out, over)) << which << ":\n" << made.out;
    }

    write_file(dir_ / "Makefile", makefile);
    made = make();
    EXPECT_EQ(0, made.status) << "the budget put back:\n" << made.out;
  }
};

TEST_F(DocumentMakefiles, ALoweredBudgetFailsTheNextMake) {
  if (!tool_exists("make")) SKIP_OR_FAIL_IN_CI("needs make (Debian package make)");
  for (const fs::directory_entry& entry : fs::directory_iterator(EXAMPLES_DIR))
    if (entry.path().extension() == ".bin") fs::copy_file(entry.path(), dir_ / entry.path().filename());
  fs::create_directory(dir_ / "bin");
  fs::create_symlink(FRAMEPOKE_BINARY, dir_ / "bin" / "framepoke");
  fs::create_symlink(FRAMEPOKE_COST_BINARY, dir_ / "bin" / "framepoke-cost");

  for (const document_row& row : documents) {
    const std::string file = row.file;
    const std::string text = read_file(fs::path(SOURCE_DIR) / file);
    ASSERT_FALSE(text.empty()) << "cannot read " << file;
    const std::vector<std::string> makefiles =
        file.ends_with(".md") ? markdown_makefiles(text) : roff_makefiles(text);
    EXPECT_EQ(row.makefiles, makefiles.size()) << file;

    for (std::size_t m = 0; m < makefiles.size(); ++m) {
      std::ostringstream trace;
      trace << file << ", Makefile " << m + 1 << ":\n" << makefiles[m];
      SCOPED_TRACE(trace.str());
      check(makefiles[m]);
    }
  }
}

}  // namespace
