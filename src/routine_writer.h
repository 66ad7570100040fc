// Turning a difference table into a 6502 routine: its label, the loads or
// increments per value, the stores, and the closing rts.
#ifndef FRAMEPOKE_ROUTINE_WRITER_H_
#define FRAMEPOKE_ROUTINE_WRITER_H_

#include <cstddef>
#include <cstdint>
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

/// Writes the routine's body for `table`: for every value with stores, in
/// ascending order, a load of the value (or, for a register with an
/// increment, when the previous value also has stores, the increment)
/// followed by the value's store lines in ascending offset order, each
/// storing to `label` plus the offset; then the indented "rts", which every
/// routine gets, also an empty one.
void write_routine_body(const difference_table& table, const reg_mode& mode,
                        std::string_view indent_text, std::string_view label, text_output& out);

#endif  // FRAMEPOKE_ROUTINE_WRITER_H_
