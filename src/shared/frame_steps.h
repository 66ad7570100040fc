// What a frame step is: which routines of which files a player runs
// together. framepoke-cost's --step-budget and framepoke-play both take
// their steps from here, so that the two never disagree.
#ifndef FRAMEPOKE_FRAME_STEPS_H_
#define FRAMEPOKE_FRAME_STEPS_H_

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

/// One routine of a step: the index of its file and its index in the file.
struct step_member {
  std::size_t file;
  std::size_t routine;
};

/// The steps of `files` files of `routines` routines each, in play order.
/// By default step k runs routine k of every file, in file order; with
/// `alternate`, the files take turns (double buffering): step k runs
/// routine k / files of file k % files alone.
std::vector<std::vector<step_member>> frame_steps(std::size_t files, std::size_t routines,
                                                  bool alternate);

/// A file's name and how many routines it holds.
struct routine_count {
  std::string file;
  std::size_t routines;
};

/// Nothing when every file holds as many routines as the first; otherwise
/// the message "cannot add up the frame steps: FIRST holds N routines,
/// OTHER holds M" for the first file that differs.
std::optional<std::string> unequal_routine_counts(const std::vector<routine_count>& files);

#endif  // FRAMEPOKE_FRAME_STEPS_H_
