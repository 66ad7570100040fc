// How framepoke-cost's and framepoke-play's failures travel: thrown where
// found, caught and printed by run_framepoke_cost and run_framepoke_play.
#ifndef FRAMEPOKE_TOOL_ERROR_H_
#define FRAMEPOKE_TOOL_ERROR_H_

#include <stdexcept>

/// A failure that makes the program end with status 2. `what()` is the
/// message without the program's name in front and without a line end.
class tool_error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A command line that cannot be run; its message is followed by the hint
/// to ask for --help.
class usage_error : public tool_error {
 public:
  using tool_error::tool_error;
};

#endif  // FRAMEPOKE_TOOL_ERROR_H_
