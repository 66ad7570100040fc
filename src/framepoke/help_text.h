// The banner every run starts with and the help text.
#ifndef FRAMEPOKE_HELP_TEXT_H_
#define FRAMEPOKE_HELP_TEXT_H_

#include <ostream>
#include <string_view>

/// Writes the five-line banner: a rule of 79 '=', the name and the project's
/// version (framepoke_version, from project()), a credit right-aligned to
/// end in column 79, another rule and an empty line.
void print_info(std::ostream& out);

/// Writes the help text: what the tool does, usage, examples and options.
void print_help(std::ostream& out);

/// True for the words that ask for help when they are the first argument:
/// "-h", "-help", "-?" and "--help", compared exactly.
bool is_help_word(std::string_view argument);

#endif  // FRAMEPOKE_HELP_TEXT_H_
