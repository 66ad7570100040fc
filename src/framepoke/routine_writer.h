// Turning a difference table into a 6502 routine: its label, the loads or
// increments per value, the stores, and the closing rts.
#ifndef FRAMEPOKE_ROUTINE_WRITER_H_
#define FRAMEPOKE_ROUTINE_WRITER_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "difference_table.h"
#include "speedcode_format.h"
#include "text_output.h"

/// The routine's label line, "<source>_to_<destination>:" and a line feed,
/// with every '.' of both base names replaced by '_'.
std::string make_label_line(std::string_view source_base, std::string_view destination_base);

/// Writes `offset` in lowercase hexadecimal, zero-padded to four digits and
/// never cut short, to `out` (at most `speedcode::max_offset_digits`
/// characters); returns the number of characters written.
std::size_t format_offset(char* out, std::uint64_t offset);

/// Writes the same digits as `format_offset` and returns their number, built
/// without a loop per digit; may write up to `speedcode::max_offset_digits` characters
/// in all, those past the digits being scratch.
std::size_t format_offset_quick(char* out, std::uint64_t offset);

/// Appends the store line for `offset`: `prefix` (the indentation, the store
/// mnemonic, a space, the label and "+$"), the offset as `format_offset`
/// writes it, and a line feed.
void write_store_line(text_output& out, std::string_view prefix, std::uint64_t offset);

/// Appends store lines as write_store_line does, but claims the buffer once
/// for a batch of them, and copies a prefix of up to 32 characters as one
/// block of fixed size, which the compiler does without a call: the check
/// of the buffer's room and the copy of a length known only at run time
/// were much of each line's cost where many bytes differ (bench/compare's
/// pair10 and pair50 workloads). Lines added after the last `finish` may be
/// lost.
class store_line_batch {
 public:
  /// Lines into `out`, each `prefix` (as for write_store_line) and an
  /// offset; `prefix` must outlive the batch.
  store_line_batch(text_output& out, std::string_view prefix)
      : out_(out),
        prefix_(prefix),
        line_bytes_(std::max(prefix.size(), sizeof padded_) + speedcode::max_offset_digits + 1),
        short_prefix_(prefix.size() <= sizeof padded_) {
    if (short_prefix_) std::memcpy(padded_, prefix.data(), prefix.size());
  }

  /// Appends the store line for `offset`.
  void add(std::uint64_t offset) {
    if (left_ == 0) claim();
    if (short_prefix_)
      std::memcpy(at_, padded_, sizeof padded_);
    else
      std::memcpy(at_, prefix_.data(), prefix_.size());
    char* const digits = at_ + prefix_.size();
    const std::size_t width = format_offset_quick(digits, offset);
    digits[width] = '\n';
    at_ = digits + width + 1;
    --left_;
  }

  /// Keeps every line added so far in `out`.
  void finish() {
    out_.commit(static_cast<std::size_t>(at_ - start_));
    start_ = at_;
  }

 private:
  static constexpr std::size_t lines_per_claim = 32;
  void claim() {
    finish();
    start_ = at_ = out_.claim(line_bytes_ * lines_per_claim);
    left_ = lines_per_claim;
  }
  text_output& out_;
  std::string_view prefix_;
  std::size_t line_bytes_;
  bool short_prefix_;      // the prefix is copied from `padded_`
  char padded_[32] = {};   // the prefix, then what the digits overwrite
  char* start_ = nullptr;  // the first character not yet committed
  char* at_ = nullptr;     // where the next line goes
  std::size_t left_ = 0;   // lines the last claim still has room for
};

/// Writes the routine's body for `table`: for every value with stores, in
/// ascending order, a load of the value (or, for a register with an
/// increment, when the previous value also has stores, the increment)
/// followed by the value's store lines in ascending offset order, each
/// storing to `label` plus the offset; then the indented "rts", which every
/// routine gets, also an empty one.
void write_routine_body(const difference_table& table, const reg_mode& mode,
                        std::string_view indent_text, std::string_view label, text_output& out);

#endif  // FRAMEPOKE_ROUTINE_WRITER_H_
