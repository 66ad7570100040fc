// The one way a run's failures travel: thrown where they are found, caught
// and printed only by run_framepoke.
#ifndef FRAMEPOKE_RUN_ERROR_H_
#define FRAMEPOKE_RUN_ERROR_H_

#include <stdexcept>
#include <string>
#include <string_view>

/// A failure that ends the run with status 1. `what()` is the message's
/// body, such as "couldn't read file \"x.bin\"."; `error_text` gives the
/// text that is printed.
class run_error : public std::runtime_error {
 public:
  /// The console stream the message is printed on.
  enum class stream { standard_output, standard_error };

  explicit run_error(const std::string& body, stream where = stream::standard_output);

  /// Standard output, unless the failure concerns standard output itself.
  stream where() const { return where_; }

 private:
  stream where_;
};

/// The text every failure is printed as: a line feed, "Error: ", `body` and
/// a line feed.
std::string error_text(std::string_view body);

/// "<what> \"<path>\".", or with `after` "<what> \"<path>\" <after>.": the
/// body of every message that names one file.
std::string quoted_message(std::string_view what, std::string_view path,
                           std::string_view after = {});

#endif  // FRAMEPOKE_RUN_ERROR_H_
