// How framepoke-cost shows text taken from its input on a terminal.
#ifndef FRAMEPOKE_COST_TEXT_H_
#define FRAMEPOKE_COST_TEXT_H_

#include <string>
#include <string_view>

/// `text` with every control byte (below 0x20, and 0x7f) written as "\xhh"
/// in lowercase hex, so that none reaches the terminal; other bytes as
/// they are.
std::string shown_text(std::string_view text);

/// True for a label ACME, ca65, 64tass, xa and dasm all take: a letter or
/// '_' first, then letters, digits and '_' (ASCII).
bool is_portable_label(std::string_view name);

#endif  // FRAMEPOKE_COST_TEXT_H_
