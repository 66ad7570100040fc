/*
 * Lays out which routines run together in each step, and words the refusal when files hold
 * different numbers of routines.
 */
#include "frame_steps.h"

#include "shown_text.h"

std::vector<std::vector<step_member>> frame_steps(std::size_t files, std::size_t routines,
                                                  bool alternate) {
  std::vector<std::vector<step_member>> steps(alternate ? 0 : routines);
  // With `alternate`, file f's routine k lands at step k * files + f: of 2 files, step 3 is
  // routine 1 of file 1.
  for (std::size_t k = 0; k < routines; ++k)
    for (std::size_t f = 0; f < files; ++f)
      if (alternate)
        steps.push_back({{f, k}});
      else
        steps[k].push_back({f, k});
  return steps;
}

std::optional<std::string> unequal_routine_counts(const std::vector<routine_count>& files) {
  for (const routine_count& file : files)
    if (file.routines != files[0].routines)
      return "cannot add up the frame steps: " + shown_file_name(files[0].file) + " holds " +
             counted(files[0].routines, "routine") + ", " + shown_file_name(file.file) + " holds " +
             std::to_string(file.routines);
  return std::nullopt;
}
