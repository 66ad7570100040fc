// Reading the speedcode files framepoke writes, routine by routine, as a
// stream: memory holds one line and one result per routine, never the file.
#ifndef FRAMEPOKE_SPEEDCODE_READER_H_
#define FRAMEPOKE_SPEEDCODE_READER_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "speedcode_line.h"
#include "cost_model.h"

/// Longest line the reader takes, its line end not counted, so that memory
/// stays bounded. framepoke's lines are far shorter unless an indent of
/// nearly this size was asked for.
inline constexpr std::size_t max_speedcode_line = 65536;

/// Counts the instructions of every routine in one file handed over in
/// pieces of any size. Lines end in LF or CR LF; the last one may lack its
/// line end; blank and comment lines are passed over (see
/// parse_speedcode_line). A UTF-8 byte-order mark at the file's start is
/// passed over too. A line that reads as a comment or an instruction but
/// ends in ':' is the label line of a routine where an instruction could
/// not stand, outside a routine: at once when it reads as an instruction,
/// and when it reads as a comment, if an instruction comes before the next
/// label; inside a routine it is what it reads as. Every fault throws
/// tool_error with a message that names the file and, where there is one,
/// the line:
/// "FILE: is UTF-16; save it as UTF-8 or ASCII" (it starts with a UTF-16
/// byte-order mark, either byte order),
/// "FILE: holds no routine" (no label line at all),
/// "FILE:N: not a line framepoke writes: \"TEXT\"",
/// "FILE:N: line longer than the 65536 bytes framepoke-cost reads (an
/// indent, -i, that large?)",
/// "FILE:N: instruction outside a routine: \"TEXT\"" (before the first
/// label or after an rts),
/// "FILE:N: store before any load: \"TEXT\"" (likewise "step"),
/// "FILE:N: register R in a routine of register S: \"TEXT\"",
/// "FILE:N: routine NAME has no rts: the next routine begins at line M" and
/// "FILE:N: routine NAME has no rts: the file ends at line M (cut short?)",
/// N being the routine's label line there. TEXT is the line's first 100
/// bytes ("..." follows a longer one); FILE, TEXT and NAME show control
/// characters as shown_text does.
class speedcode_reader {
 public:
  /// A reader for the file called `file_name` in messages, its stores'
  /// label at `label_address` where given (store_to's zero-page rule).
  speedcode_reader(std::string file_name, std::optional<std::uint32_t> label_address);
  virtual ~speedcode_reader() = default;

  /// Takes the next piece of the file.
  void feed(std::string_view piece);

  /// The file has ended: returns its routines in file order, each with the
  /// line of its label.
  std::vector<routine_cost> finish();

 protected:
  // For readers that need the routines' text and not only their cost
  // (framepoke-play): each line once it has passed every check.

  /// Line `number`, its text `text` without its line end, as read into
  /// `line`; blank and comment lines too. Called before the reader moves
  /// on; `text` lasts only until the call returns. Does nothing here.
  virtual void take(const speedcode_line& line, std::string_view text, std::uint64_t number);
  /// Line `number`, taken as a comment (";a_bin_to_b_bin:", the label line
  /// of a file whose name begins with ';'), is the label `name` of the
  /// routine whose first instruction comes next; the lines taken since
  /// were blank lines and comments. Does nothing here.
  virtual void relabel(std::uint64_t number, std::string_view name);

 private:
  void take_start();
  void take_lines(std::string_view piece);
  void take_line(std::string_view line);
  void open_routine(std::string_view name, std::uint64_t line);
  [[noreturn]] void fail_at(std::uint64_t line, const std::string& what) const;
  [[noreturn]] void fail_too_long() const;
  [[noreturn]] void fail_on_line(const std::string& what, std::string_view text) const;

  // The routine between a label line and its rts, made by value
  // initialisation: a nested class's member initialisers count only once
  // the reader is complete, too late for std::optional under clang.
  struct routine_state {
    routine_cost cost;
    bool loaded;  // it has loaded its register
    char reg;     // its register, once known (0 before)
  };
  // A comment line that is also a label line of framepoke's (see
  // whole_label).
  struct possible_label {
    std::uint64_t number;
    std::string name;
  };

  std::string file_name_;  // as given
  std::optional<std::uint32_t> label_address_;
  // Until the file's first bytes, which may be a mark, are read: those bytes.
  std::optional<std::string> start_ = std::string();
  std::string pending_;   // the start of a line that the last piece cut off
  std::uint64_t line_number_ = 0;
  std::optional<routine_state> open_;
  // Outside a routine, the last such label line.
  std::optional<possible_label> maybe_label_;
  std::vector<routine_cost> routines_;
};

/// Reads the file at `path` ("-": standard input) in blocks of 64 KiB
/// through `reader` and returns its routines. A file that cannot be opened
/// or read throws tool_error "PATH: REASON" (the system's words; a name the
/// system refuses as a file name counts as one of no file, see
/// open_file_to_read).
std::vector<routine_cost> read_speedcode_file(const std::string& path, speedcode_reader& reader);

/// The same through a speedcode_reader of `path` and `label_address`.
std::vector<routine_cost> read_speedcode_file(const std::string& path,
                                              std::optional<std::uint32_t> label_address);

#endif  // FRAMEPOKE_SPEEDCODE_READER_H_
