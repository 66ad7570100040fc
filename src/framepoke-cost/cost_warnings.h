// The warnings about routine names, which leave the exit status as it is:
// gathered over every file read and written once, so that a file of a
// million routines of one name gives two lines, not two million.
#ifndef FRAMEPOKE_COST_WARNINGS_H_
#define FRAMEPOKE_COST_WARNINGS_H_

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cost_model.h"

/// Most warning lines of each kind written; one line counts the rest.
inline constexpr std::size_t shown_warnings = 20;

/// Notes every routine read and writes, in the order the names were first
/// read, a warning for each name read more than once (assembled together,
/// its label is defined twice) and for each label not every assembler
/// takes. Memory grows with the number of distinct names, not with the
/// number of routines or of warnings.
class name_warnings {
 public:
  /// The routines noted from here on are of the file called `file_name`.
  void begin_file(std::string file_name);

  /// Notes routine `r`; the first routine of each name has its name copied.
  void note(const routine_cost& r);

  /// Writes on `err`, each line starting with "framepoke-cost: warning: ",
  /// for every name in the order first read:
  /// "FILE:N: label NAME is not one every assembler takes (a letter or '_'
  /// first, then letters, digits and '_')" at its first place (for a name
  /// of that shape that some assembler refuses, the parentheses say which
  /// and why, as label_refusals does: "(ca65 reads it as a register
  /// name)"), and
  /// "FILE2:N2: routine NAME is also at FILE:N; assembled together, its
  /// label is defined twice" (or "K times") at its second place; at most
  /// shown_warnings of each kind, then "... and M more names that not every
  /// assembler takes" and "... and M more names that are defined more than
  /// once". FILE and NAME show control bytes as shown_text does.
  void write(std::ostream& err) const;

 private:
  struct place {
    std::size_t file;
    std::uint64_t line;
    auto operator<=>(const place&) const = default;  // the order of reading
  };
  struct name_record {
    place first, second;
    std::uint64_t count;
    bool portable;
  };
  std::string where(place p) const;

  std::vector<std::string> files_;
  // (A hash map would need a newer libstdc++ than the packages depend on.)
  std::map<std::string, name_record, std::less<>> names_;
};

#endif  // FRAMEPOKE_COST_WARNINGS_H_
