// How framepoke-cost and framepoke-play run as GNU programs: the options
// read first, --help and --version, a usage error's hint, exhausted memory
// and an unwritable standard output, all with one set of statuses.
#ifndef FRAMEPOKE_GNU_PROGRAM_H_
#define FRAMEPOKE_GNU_PROGRAM_H_

#include <new>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "tool_error.h"
#include "framepoke_version.h"

/// Runs program `name` on argv[1..argc): an argument that the platform
/// would hand on as another name (argument_outside_code_page) is a usage
/// error before anything else; `parse` turns the arguments into
/// settings (throwing usage_error, which gives "NAME: MESSAGE" and the
/// --help hint, status 2); their `what` picks `help` for --help, "NAME
/// (framepoke) VERSION" for --version, and otherwise `work(settings)` gives
/// the status. Exhausted memory is "NAME: out of memory", and a standard
/// output that cannot be written "NAME: couldn't write standard output",
/// both status 2.
template <typename Parse, typename Work>
int run_gnu_program(std::string_view name, int argc, const char* const argv[], std::ostream& out,
                    std::ostream& err, Parse parse, std::string_view help, Work work) {
  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  int status = 0;
  try {
    decltype(parse(args)) settings;
    try {
      if (const std::optional<std::string> refusal = argument_outside_code_page())
        throw usage_error(*refusal);
      settings = parse(args);
    } catch (const usage_error& e) {
      err << name << ": " << e.what() << "\nTry '" << name << " --help' for more information.\n";
      return 2;
    }
    using action = typename decltype(settings)::action;
    if (settings.what == action::help)
      out << help;
    else if (settings.what == action::version)
      out << name << " (framepoke) " << framepoke_version << "\n";
    else
      status = work(settings);
  } catch (const std::bad_alloc&) {
    err << name << ": out of memory\n";
    return 2;
  }
  if (!out.flush()) {
    err << name << ": couldn't write standard output\n";
    return 2;
  }
  return status;
}

#endif  // FRAMEPOKE_GNU_PROGRAM_H_
