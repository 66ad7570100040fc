#include "play_run.h"

#include <cstring>
#include <iterator>
#include <optional>
#include <utility>
#include <sstream>
#include <string_view>
#include <vector>

#include "tool_error.h"
#include "frame_steps.h"
#include "shown_text.h"
#include "file_system.h"
#include "gnu_program.h"
#include "interrupts.h"
#include "output_policy.h"
#include "play_input.h"
#include "play_labels.h"
#include "play_layout.h"
#include "play_ld65.h"
#include "play_map.h"
#include "play_options.h"
#include "play_plan.h"
#include "play_program.h"
#include "play_sharing.h"
#include "play_source.h"

namespace {

constexpr std::string_view program = "framepoke-play: ";

// An output that is an input, or one output another, would be replaced by
// the run, and a file the user may not write would be replaced all the
// same: refused before anything is read.
void check_files(const play_settings& settings) {
  // A FIFO or a pipe named twice would be read for the first name and found
  // empty, or waited on for ever, for the second: refused before anything is
  // opened, named as it was named first.
  const auto twice = first_named_twice(settings.files.size(), [&](std::size_t i) {
    return settings.files[i] == "-" ? identify_standard_stream(standard_stream::input)
                                    : single_read_identity(settings.files[i]);
  });
  if (twice)
    throw tool_error(shown_file_name(settings.files[*twice]) +
                     ": is named more than once, but it can be read only once");
  const std::string map_file = settings.map.value_or("");
  const std::pair<const std::string*, const char*> outputs[] = {
      {&settings.output, "the source"},
      {&map_file, "the map"},
      {&settings.ld65_config, "the ld65 configuration"},
      {&settings.labels_file, "the labels"}};
  const auto input = [&](std::size_t i) {  // "-" is what the standard input reads
    const std::string& name = settings.files[i];
    return name == "-" ? identify_standard_stream(standard_stream::input) : identify_file(name);
  };
  for (const auto& [output, _] : outputs) {
    if (output->empty()) continue;
    // The standard streams are left out: a name for one of them is written
    // into, as the output.
    if (clash_of(identify_file(*output), settings.files.size(), input, false) ==
        output_clash::input)
      throw tool_error(shown_file_name(*output) + ": is also an input file");
    refuse_unwritable_output(*output);
  }
  for (std::size_t a = 0; a < std::size(outputs); ++a)
    for (std::size_t b = a + 1; b < std::size(outputs); ++b) {
      const std::string& one = *outputs[a].first;
      const std::string& other = *outputs[b].first;
      if (!one.empty() && !other.empty() && (one == other || same_output(one, other)))
        throw tool_error(shown_file_name(one) + ": is named for both " + outputs[a].second +
                         " and " + outputs[b].second);
    }
}

// What a run leaves to be done once it has let go of its memory.
struct play_outcome {
  int status;
  std::vector<output_text> files;  // written last
};

// Reads, plans, lays out and writes to the console; gives the exit status
// and the texts for the output files. A --program's first frames go into
// `settings`, and its own bytes change where the regions start: changed in
// place, as a copy of the settings would raise the programs' libstdc++
// dependency (GLIBCXX_3.4.29's __throw_bad_array_new_length, libstdc++6 11)
// on Debian 12's build.
play_outcome play(play_settings& settings, std::ostream& out, std::ostream& err) {
  check_files(settings);
  // A file-size limit then fails a write instead of ending the run, and an
  // interrupt can wait while an output file is made.
  prepare_output_writes();
  std::vector<play_file> files;
  play_holding held;
  bool unreadable = false;
  for (const std::string& name : settings.files) {
    try {
      files.push_back(read_play_file(name, held));
    } catch (const tool_error& e) {
      err << program << e.what() << "\n";
      unreadable = true;
    }
  }
  if (unreadable) return {2, {}};
  std::vector<routine_count> counts;
  for (const play_file& f : files) counts.push_back({f.name, f.routines.size()});
  if (const auto unequal = unequal_routine_counts(counts)) {
    err << program << *unequal << "\n";
    return {2, {}};
  }
  output_labels labels = check_play_files(files, settings);
  if (settings.program) {
    read_first_frames(settings);
    place_program(settings, files);
  }
  const auto steps = frame_steps(files.size(), files[0].routines.size(), settings.alternate);
  play_plan plan = plan_calls(files, steps, settings);
  share_pieces(plan, files, settings);
  const play_layout layout = lay_out(plan, settings);
  check_piece_labels(plan, layout, files, settings, std::move(labels));
  std::optional<std::string> over;
  try {
    check_limit(layout, plan, files);
    check_overlaps(layout, plan, files, settings);
  } catch (const play_overflow& e) {
    over = e.what();
  }
  play_outcome done{over ? 1 : 0, {}};
  if (settings.map) {
    std::ostringstream map;
    write_play_map(map, files, plan, layout, settings);
    // A map that standard error does not take is an output lost, as the
    // source would be on standard output: trouble, and nothing is written.
    if (settings.map->empty()) {
      if (!(err << map.str()).flush()) throw tool_error("couldn't write standard error");
    } else
      done.files.push_back({*settings.map, map.str()});
  }
  if (over) {
    err << program << *over << "\n";
    return done;
  }
  std::string source = play_source(files, plan, layout, settings);
  if (!settings.ld65_config.empty())
    done.files.push_back({settings.ld65_config, play_ld65_config(layout, settings)});
  if (!settings.labels_file.empty())
    done.files.push_back({settings.labels_file, vice_labels(files, plan, layout, settings)});
  if (settings.output.empty())
    out << source;
  else
    done.files.push_back({settings.output, std::move(source)});
  return done;
}

}  // namespace

int run_framepoke_play(int argc, const char* const argv[], std::ostream& out,
                       std::ostream& err) {
  return run_gnu_program("framepoke-play", argc, argv, out, err, parse_play_options,
                         play_help_text, [&](play_settings& settings) {
                           try {
                             play_outcome done = play(settings, out, err);
                             // The files are written after the console, and
                             // only when it took its text; play's memory is
                             // let go before, so that a run ends soon after
                             // its files are renamed into place.
                             if (out.flush()) write_outputs(std::move(done.files));
                             return done.status;
                           } catch (const play_overflow& e) {
                             err << program << e.what() << "\n";
                             return 1;
                           } catch (const tool_error& e) {
                             err << program << e.what() << "\n";
                             return 2;
                           } catch (const output_failure& e) {
                             err << program << shown_file_name(e.path) << ": "
                                 << std::strerror(e.error) << "\n";
                             return 2;
                           }
                         });
}
