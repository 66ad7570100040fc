// Turning a difference table into a 6502 routine: its label, the loads or
// increments per value, the stores, and the closing rts.
#ifndef FRAMEPOKE_ROUTINE_WRITER_H_
#define FRAMEPOKE_ROUTINE_WRITER_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "difference_table.h"

/// One row of the register table: how a value is loaded, stored and, where
/// the register has an increment, reached from the value one below.
struct reg_mode {
  char reg;               ///< 'a', 'x' or 'y'
  std::string_view load;  ///< text in front of the two hex digits of a load
  std::string_view store; ///< store mnemonic
  std::string_view step;  ///< increment mnemonic; empty for a
  bool chained;           ///< whether a group may be reached with `step`
};

/// The row for register `reg` ('a', 'x' or 'y'); any other letter gets the
/// row of 'a'.
const reg_mode& find_reg_mode(char reg);

/// Replaces every '.' in `text` by '_'; nothing else changes.
void point_to_underscore(std::string& text);

/// The routine's label line, "<source>_to_<destination>:" and a line feed,
/// with every '.' of both base names replaced by '_'.
std::string make_label_line(std::string_view source_base, std::string_view destination_base);

/// Collects text in a large buffer and hands it to a sink in big pieces, so
/// that writing a line costs no call of its own. After the sink has failed
/// once, everything is dropped and `ok` stays false.
class text_output {
 public:
  /// Receives a piece of text; returns false when it could not be written.
  using sink = std::function<bool(const char* data, std::size_t size)>;

  explicit text_output(sink destination, std::size_t capacity = std::size_t{1} << 18);

  /// Appends `text`.
  void write(std::string_view text);

  /// Room for at least `size` characters at the end of the buffer, which
  /// grows when it is smaller; `commit` then says how many were filled.
  char* claim(std::size_t size);
  void commit(std::size_t used) { used_ += used; }

  /// Hands everything buffered to the sink; returns `ok()`.
  bool flush();

  /// False once the sink has refused a piece.
  bool ok() const { return ok_; }

 private:
  sink sink_;
  // Not zero-filled: a run of many small frames would otherwise spend much
  // of its time clearing a buffer it barely uses.
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t used_ = 0;
  bool ok_ = true;
};

/// Writes the routine's body for `table`: for every value with stores, in
/// ascending order, a load of the value (or, for a chained register whose
/// previous value also has stores, the increment) followed by the value's
/// store lines in ascending offset order; then the indented "rts", which
/// every routine gets, also an empty one.
void write_routine_body(const difference_table& table, const reg_mode& mode,
                        std::string_view indent_text, text_output& out);

#endif  // FRAMEPOKE_ROUTINE_WRITER_H_
