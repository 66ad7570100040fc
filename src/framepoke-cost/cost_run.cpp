/*
 * Reads the speedcode files, holds their costs against the budgets given and prints the report.
 * run_framepoke_cost sets up the buffered messages and the option parsing, and report does the
 * work: reading and routine budgets file by file, then name warnings, frame steps, the bytes
 * budget and last the table or CSV. A file whose reading ends in a tool_error is left out while
 * the rest go on. Faults and exceeded budgets are tracked apart, so that a fault decides the exit
 * status.
 */
#include "cost_run.h"

#include <string_view>

#include "tool_error.h"
#include "cost_options.h"
#include "speedcode_reader.h"
#include "cost_report.h"
#include "frame_steps.h"
#include "shown_text.h"
#include "cost_warnings.h"
#include "gnu_program.h"
#include "line_buffer.h"
#include "raster_time.h"

namespace {

constexpr std::string_view program = "framepoke-cost: ";

// The frame steps' sums of `files`, not empty, named "step K"; nothing when
// they hold unequal numbers of routines, which is reported.
std::vector<routine_cost> step_sums(const std::vector<cost_file>& files, bool alternate,
                                    std::vector<std::vector<step_member>>& members,
                                    std::ostream& err) {
  std::vector<routine_cost> steps;
  std::vector<routine_count> counts;
  for (const cost_file& file : files) counts.push_back({file.name, file.routines.size()});
  // The counts have to be equal before frame_steps is called, as it is told only the first file's
  // count. The empty result returned here makes report end with status 2.
  if (const auto unequal = unequal_routine_counts(counts)) {
    err << program << *unequal << "\n";
    return steps;
  }
  members = frame_steps(files.size(), files[0].routines.size(), alternate);
  steps.resize(members.size());
  for (std::size_t k = 0; k < members.size(); ++k) {
    steps[k].name = "step " + std::to_string(k + 1);
    for (const step_member& m : members[k]) steps[k] += files[m.file].routines[m.routine];
  }
  return steps;
}

// Reads every file and prints what they hold; returns the exit status.
int report(const cost_settings& settings, std::ostream& out, std::ostream& err) {
  std::vector<cost_file> files;
  name_warnings names;
  int status = 0;
  bool over = false;
  for (const std::string& name : settings.files) {
    try {
      // Added only once read whole: a throw here leaves neither `files` nor `names` with an entry
      // for the file. begin_file has to come before the first note, which puts its routine under
      // the latest file.
      files.push_back({name, read_speedcode_file(name, settings.label_address)});
      names.begin_file(name);
      for (const routine_cost& r : files.back().routines) {
        if (settings.budget && r.cycles() > *settings.budget) {
          err << program << shown_file_name(name) << ": " << shown_text(r.name) << " takes "
              << counted(r.cycles(), "cycle") << ", more than the budget of " << *settings.budget
              << "\n";
          over = true;
        }
        names.note(r);
      }
    } catch (const tool_error& e) {
      err << program << e.what() << "\n";
      status = 2;
    }
  }
  names.write(err);
  std::vector<routine_cost> steps;
  std::optional<raster_start> raster;
  if (settings.raster_line) raster = raster_start{*settings.raster_line, settings.screen};
  // Steps are also summed for a raster line without a step budget, as the report then lists them.
  if ((settings.step_budget || raster) && !files.empty()) {
    std::vector<std::vector<step_member>> members;
    steps = step_sums(files, settings.alternate, members, err);
    if (steps.empty()) status = 2;
    // Ends the message that step `k` is over a budget with its routines.
    auto over_budget = [&](std::size_t k) {
      for (const step_member& m : members[k]) {
        const cost_file& file = files[m.file];
        const routine_cost& r = file.routines[m.routine];
        // The first member follows the message's colon after a space, later ones after a comma;
        // its address tells it apart.
        err << (&m == members[k].data() ? " " : ", ") << shown_file_name(file.name) << ": "
            << shown_text(r.name) << " (" << r.cycles() << ")";
      }
      err << "\n";
      over = true;
    };
    for (std::size_t k = 0; k < steps.size() && settings.line_budget; ++k) {
      const std::uint64_t pal =
          raster_lines(video_standard::pal, raster->screen, raster->line, steps[k].cycles());
      const std::uint64_t ntsc =
          raster_lines(video_standard::ntsc, raster->screen, raster->line, steps[k].cycles());
      // Both standards have to fit: with a budget of 10, 10 lines on PAL and 11 on NTSC is over.
      if (pal <= *settings.line_budget && ntsc <= *settings.line_budget) continue;
      err << program << steps[k].name << " takes " << counted(pal, "raster line") << " on PAL and "
          << ntsc << " on NTSC from line " << raster->line << ", more than the line budget of "
          << *settings.line_budget << ":";
      over_budget(k);
    }
    for (const routine_cost& step : steps) {
      if (!settings.step_budget || step.cycles() <= *settings.step_budget) continue;
      err << program << step.name << " takes " << counted(step.cycles(), "cycle")
          << ", more than the step budget of " << *settings.step_budget << ":";
      // The index comes from the element's address, so the loop has to go by reference, not by
      // copy.
      over_budget(static_cast<std::size_t>(&step - steps.data()));
    }
  }
  if (settings.bytes_budget && !files.empty()) {
    const routine_cost all = total_of(files);
    if (all.bytes() > *settings.bytes_budget) {
      err << program << "all routines take " << counted(all.bytes(), "byte")
          << ", more than the bytes budget of " << *settings.bytes_budget << "\n";
      over = true;
    }
  }
  // Status 2 from a failed file or unequal counts is kept; 1 is given only where nothing failed.
  if (over && status == 0) status = 1;
  if (!files.empty()) {
    if (settings.csv)
      write_cost_csv(out, files, steps, raster);
    else
      write_cost_table(out, files, steps, raster);
  }
  return status;
}

}  // namespace

int run_framepoke_cost(int argc, const char* const argv[], std::ostream& out,
                       std::ostream& err) {
  // A line at a time: standard error writes each piece at once, and a run
  // may have a message for every routine. Every line is out before the
  // table, as before, so the two keep their order in one file.
  line_buffer lines(err);
  // The stream does not own its buffer, so `lines` is declared first and outlives it.
  std::ostream messages(&lines);
  return run_gnu_program(
      "framepoke-cost", argc, argv, out, messages, parse_cost_options, cost_help_text,
      [&](const cost_settings& settings) { return report(settings, out, messages); });
}
