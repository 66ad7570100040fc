// The one way framepoke-cost's failures travel: thrown where they are found,
// caught and printed on standard error by run_framepoke_cost.
#ifndef FRAMEPOKE_COST_ERROR_H_
#define FRAMEPOKE_COST_ERROR_H_

#include <stdexcept>
#include <string>

/// A failure that makes framepoke-cost end with status 2. `what()` is the
/// message without the program's name in front and without a line end.
class cost_error : public std::runtime_error {
 public:
  explicit cost_error(const std::string& message);
};

/// A command line that cannot be run; its message is followed by the hint
/// to ask for --help.
class usage_error : public cost_error {
 public:
  explicit usage_error(const std::string& message);
};

#endif  // FRAMEPOKE_COST_ERROR_H_
