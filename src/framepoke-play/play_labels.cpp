#include "play_labels.h"

#include "play_player.h"

std::string vice_labels(const std::vector<play_file>& files, const play_plan& plan,
                        const play_layout& layout, const play_settings& settings) {
  std::string text;
  auto add = [&](std::uint32_t address, const std::string& name) {
    // VICE's hex digits are upper case in its own listings; it reads either.
    // Labels are written only for an output that fits, so four digits each.
    std::string digits = address_text(address).substr(1);
    for (char& digit : digits)
      if (digit >= 'a') digit = static_cast<char>(digit - 'a' + 'A');
    text.append("al C:").append(digits).append(" .").append(name).append("\n");
  };
  const std::string& p = settings.prefix;
  add(layout.org, p + "_init");
  add(layout.org + play_entry_offset(layout.moves, settings.keep_registers), p);
  add(layout.lo_table, p + "_lo");
  add(layout.hi_table, p + "_hi");
  for (std::size_t c = 0; c < plan.calls.size(); ++c)
    if (layout.calls[c].stub) add(*layout.calls[c].stub, p + "_call_" + std::to_string(c + 1));
  if (layout.moves) add(layout.move_at, p + "_move");
  // A piece that runs another's copy is that copy's address, as the
  // source defines its label.
  for (std::size_t i = 0; i < plan.pieces.size(); ++i)
    add(layout.piece_address[copy_of(plan, i)], piece_label(files, plan.pieces[i]));
  return text;
}
