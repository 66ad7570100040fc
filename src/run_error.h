// The one way a run's failures travel: thrown where they are found, caught
// and printed only by run_framepoke.
#ifndef FRAMEPOKE_RUN_ERROR_H_
#define FRAMEPOKE_RUN_ERROR_H_

#include <stdexcept>
#include <string>
#include <string_view>

/// A failure that ends the run with status 1. `what()` is the complete
/// message, its leading line feed and "Error:" included.
class run_error : public std::runtime_error {
 public:
  /// The console stream the message is printed on.
  enum class stream { standard_output, standard_error };

  explicit run_error(const std::string& message, stream where = stream::standard_output);

  /// Standard output, unless the failure concerns standard output itself.
  stream where() const { return where_; }

 private:
  stream where_;
};

/// "\nError: <what> \"<path>\".\n", the form of every message naming a file.
std::string quoted_message(std::string_view what, std::string_view path);

#endif  // FRAMEPOKE_RUN_ERROR_H_
