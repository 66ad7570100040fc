// framepoke-play's failures: those of status 2 travel as the shared
// tool_error and usage_error, the one of status 1 as play_overflow; all are
// caught and printed by run_framepoke_play.
#ifndef FRAMEPOKE_PLAY_ERROR_H_
#define FRAMEPOKE_PLAY_ERROR_H_

#include <stdexcept>

/// A failure that makes framepoke-play end with status 1: the output would
/// not fit (--limit, $ffff, --frame-budget). `what()` is the message
/// without the program's name in front and without a line end.
class play_overflow : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

#endif  // FRAMEPOKE_PLAY_ERROR_H_
