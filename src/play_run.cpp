#include "play_run.h"

#include <iterator>
#include <optional>
#include <utility>
#include <sstream>
#include <string_view>

#include "cost_error.h"
#include "cost_steps.h"
#include "cost_text.h"
#include "file_system.h"
#include "gnu_program.h"
#include "interrupts.h"
#include "play_input.h"
#include "play_layout.h"
#include "play_ld65.h"
#include "play_map.h"
#include "play_options.h"
#include "play_output.h"
#include "play_plan.h"
#include "play_program.h"
#include "play_source.h"

namespace {

constexpr std::string_view program = "framepoke-play: ";

// True when `a` and `b` name one existing file, told as framepoke tells
// it (one file under two drive letters too); never for a name of no file.
bool same_file(const std::string& a, const std::string& b) {
  const auto identity = identify_file(a);
  return identity && identity == identify_file(b);
}

// An output that is an input, or the map's file the source's, would be
// replaced by the run: refused before anything is read.
void check_outputs(const play_settings& settings) {
  const std::pair<const std::string*, const char*> outputs[] = {
      {&settings.output, "the source"},
      {&settings.map_file, "the map"},
      {&settings.ld65_config, "the ld65 configuration"}};
  for (const auto& [output, _] : outputs) {
    if (output->empty()) continue;
    for (const std::string& input : settings.files)
      if (input != "-" && same_file(*output, input))
        throw cost_error(shown_file_name(*output) + ": is also an input file");
  }
  for (std::size_t a = 0; a < std::size(outputs); ++a)
    for (std::size_t b = a + 1; b < std::size(outputs); ++b) {
      const std::string& one = *outputs[a].first;
      const std::string& other = *outputs[b].first;
      if (!one.empty() && !other.empty() && (one == other || same_file(one, other)))
        throw cost_error(shown_file_name(one) + ": is named for both " + outputs[a].second + " and " +
                         outputs[b].second);
    }
}

// Reads, plans, lays out and writes; returns the exit status. A
// --program's first frames go into `settings`, and its own bytes change
// where the regions start: changed in place, as a copy of the settings
// would raise the programs' libstdc++ dependency (GLIBCXX_3.4.29's
// __throw_bad_array_new_length, libstdc++6 11) on Debian 12's build.
int play(play_settings& settings, std::ostream& out, std::ostream& err) {
  check_outputs(settings);
  // A file-size limit then fails a write instead of ending the run, and an
  // interrupt can wait while an output file is made.
  prepare_output_writes();
  std::vector<play_file> files;
  play_holding held;
  bool unreadable = false;
  for (const std::string& name : settings.files) {
    try {
      files.push_back(read_play_file(name, held));
    } catch (const cost_error& e) {
      err << program << e.what() << "\n";
      unreadable = true;
    }
  }
  if (unreadable) return 2;
  std::vector<routine_count> counts;
  for (const play_file& f : files) counts.push_back({f.name, f.routines.size()});
  if (const auto unequal = unequal_routine_counts(counts)) {
    err << program << *unequal << "\n";
    return 2;
  }
  output_labels labels = check_play_files(files, settings);
  if (settings.program) {
    read_first_frames(settings);
    place_program(settings, files);
  }
  const auto steps = frame_steps(files.size(), files[0].routines.size(), settings.alternate);
  const play_plan plan = plan_calls(files, steps, settings);
  const play_layout layout = lay_out(plan, settings);
  check_piece_labels(plan, layout, files, settings, std::move(labels));
  std::optional<std::string> over;
  try {
    check_limit(layout, plan, files);
    check_overlaps(layout, plan, files, settings);
  } catch (const play_overflow& e) {
    over = e.what();
  }
  if (settings.map) {
    std::ostringstream map;
    write_play_map(map, files, plan, layout, settings);
    if (settings.map_file.empty())
      err << map.str();
    else
      write_file_in_place(settings.map_file, map.str());
  }
  if (over) {
    err << program << *over << "\n";
    return 1;
  }
  const std::string source = play_source(files, plan, layout, settings);
  if (!settings.ld65_config.empty())
    write_file_in_place(settings.ld65_config, play_ld65_config(layout, settings));
  if (settings.output.empty())
    out << source;
  else
    write_file_in_place(settings.output, source);
  return 0;
}

}  // namespace

int run_framepoke_play(int argc, const char* const argv[], std::ostream& out,
                       std::ostream& err) {
  return run_gnu_program("framepoke-play", argc, argv, out, err, parse_play_options,
                         play_help_text, [&](play_settings& settings) {
                           try {
                             return play(settings, out, err);
                           } catch (const play_overflow& e) {
                             err << program << e.what() << "\n";
                             return 1;
                           } catch (const cost_error& e) {
                             err << program << e.what() << "\n";
                             return 2;
                           }
                         });
}
