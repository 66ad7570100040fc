// How framepoke-cost shows text taken from its input on a terminal.
#ifndef FRAMEPOKE_COST_TEXT_H_
#define FRAMEPOKE_COST_TEXT_H_

#include <cstdint>
#include <string>
#include <string_view>

/// `text` with every control byte (below 0x20, and 0x7f) written as "\xhh"
/// in lowercase hex, so that none reaches the terminal; other bytes as
/// they are.
std::string shown_text(std::string_view text);

/// `n` and `noun`, its plural (an "s" added) for any `n` but 1: "1 routine",
/// "2 routines", "0 bytes".
std::string counted(std::uint64_t n, std::string_view noun);

/// True for a label ACME, ca65, 64tass, xa and dasm all take: a letter or
/// '_' first, then letters, digits and '_' (ASCII).
bool is_portable_label(std::string_view name);

#endif  // FRAMEPOKE_COST_TEXT_H_
