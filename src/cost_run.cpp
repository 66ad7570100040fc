/*
 * Runs the program: parses the arguments, carries out the chosen action and turns the outcome into
 * an exit status. Figures go to `out`, messages to `err`. A usage error ends the run, whereas
 * `report` catches cost_error file by file, so one bad file doesn't keep the others from being
 * read.
 */
#include "cost_run.h"

#include "cost_error.h"
#include "cost_options.h"
#include "cost_reader.h"
#include "cost_report.h"
#include "framepoke_version.h"

namespace {

constexpr std::string_view program = "framepoke-cost: ";

// Reads every file and prints what they hold; returns the exit status.
int report(const cost_settings& settings, std::ostream& out, std::ostream& err) {
  std::vector<routine_cost> all;
  bool any_read = false;
  int status = 0;
  for (const std::string& file : settings.files) {
    try {
      std::vector<routine_cost> routines = read_speedcode_file(file, settings.label_address);
      any_read = true;
      for (routine_cost& r : routines) {
        if (settings.budget && r.cycles() > *settings.budget) {
          err << program << file << ": " << r.name << " takes " << r.cycles()
              << " cycles, more than the budget of " << *settings.budget << "\n";
          // A 1 never replaces the 2 of an earlier file, while the handler below overwrites a 1,
          // so trouble outranks a missed budget in any order.
          if (status == 0) status = 1;
        }
        all.push_back(std::move(r));
      }
    } catch (const cost_error& e) {
      err << program << e.what() << "\n";
      status = 2;
    }
  }
  // When no file could be read, not even a header is printed.
  if (any_read) out << (settings.csv ? format_cost_csv(all) : format_cost_table(all));
  return status;
}

}  // namespace

std::string cost_version_text() {
  return std::string("framepoke-cost (framepoke) ") + framepoke_version + "\n";
}

int run_framepoke_cost(const std::vector<std::string>& args, std::ostream& out,
                       std::ostream& err) {
  cost_settings settings;
  try {
    settings = parse_cost_options(args);
  } catch (const usage_error& e) {
    err << program << e.what() << "\nTry 'framepoke-cost --help' for more information.\n";
    return 2;
  }
  int status = 0;
  if (settings.what == cost_settings::action::help)
    out << cost_help_text;
  else if (settings.what == cost_settings::action::version)
    out << cost_version_text();
  else
    status = report(settings, out, err);
  // Flushing here brings a failed write, such as on a full disk, to light while the status can
  // still change; it replaces a 1 too.
  if (!out.flush()) {
    err << program << "couldn't write standard output\n";
    return 2;
  }
  return status;
}
