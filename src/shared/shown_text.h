// How framepoke-cost and framepoke-play show text taken from their input:
// on a terminal, and as a field of comma-separated values.
#ifndef FRAMEPOKE_SHOWN_TEXT_H_
#define FRAMEPOKE_SHOWN_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

/// `text` with every control written as "\xhh" per byte, in lowercase hex,
/// so that none reaches the terminal: the C0 controls (bytes below 0x20)
/// and 0x7f, and, where c1_controls_possible(), the C1 controls, both the
/// bytes 0x80 to 0x9f that are no part of a UTF-8 character and U+0080 to
/// U+009F in UTF-8 ("\xc2\x9b"). Other bytes, the other UTF-8 characters
/// among them, stay as they are.
std::string shown_text(std::string_view text);

/// shown_text with the C1 controls escaped or not, whatever the platform.
std::string shown_text(std::string_view text, bool escape_c1);

/// A file's name as every message of framepoke-cost and framepoke-play
/// names it: as shown_text shows it, so that a name holding an escape or a
/// line feed cannot reach the terminal as such.
std::string shown_file_name(std::string_view name);

/// "FILE:LINE", the one way the messages name a line of a file; FILE as
/// shown_file_name shows it.
std::string file_line(std::string_view name, std::uint64_t line);

/// `n` and `noun`, its plural (an "s" added) for any `n` but 1: "1 routine",
/// "2 routines", "0 bytes".
std::string counted(std::uint64_t n, std::string_view noun);

/// `text` as one field of a comma-separated line: as it is, or, where it
/// holds a comma, a double quote, a carriage return or a line feed, in
/// double quotes with its quotes doubled. The bytes are kept as they are.
std::string csv_field(const std::string& text);

#endif  // FRAMEPOKE_SHOWN_TEXT_H_
