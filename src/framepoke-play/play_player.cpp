#include "play_player.h"

#include <algorithm>

#include "play_options.h"

namespace {

// Offsets from the player's start, as player_text lays it out.
constexpr std::uint32_t first_branch_next = 38, first_branch_target = 41;
constexpr std::uint32_t second_branch_next = 46, second_branch_target = 49;

// php, sei, lda $01, pha, lda #$34, sta $01; and pla, sta $01, plp, rts.
constexpr std::uint32_t move_frame_bytes = 9 + 5;

// "bne" over the high byte's inc: taken, 3 cycles and one more when it
// lands in another page; not taken, 2 and the inc's 6.
std::uint64_t advance_cycles(bool crosses_page, std::uint32_t next, std::uint32_t target) {
  if (crosses_page) return 2 + 6;
  return 3 + ((next >> 8) != (target >> 8) ? 1 : 0);
}

bool call_needs_stub(std::size_t pieces, bool completes, bool last) {
  return pieces != 1 || !completes || last;
}

}  // namespace

std::uint32_t play_entry_offset(bool moves, bool keeps) {
  return (moves ? player_move_bytes : 0) + (keeps ? player_bytes : play_init_bytes);
}

std::uint32_t stub_bytes(std::size_t pieces, bool completes, bool last) {
  if (!call_needs_stub(pieces, completes, last)) return 0;
  return static_cast<std::uint32_t>((last ? 3u : 0u) + (completes ? 0u : 1u) + 3 * pieces);
}

std::uint64_t stub_cycles(std::size_t pieces, bool completes, bool last) {
  if (!call_needs_stub(pieces, completes, last)) return 0;
  return (last ? init_call_cycles : 0) + (completes ? 0 : 2) + 6 * (pieces - 1) + 3;
}

std::uint64_t player_cycles(std::uint32_t org, std::uint32_t lo_entry, std::uint32_t hi_entry) {
  // jsr play 6; lda, sta, lda, sta 16; inc 6, the low pointer's advance;
  // inc 6, the high pointer's advance; sec 2; jmp 3.
  return 6 + 16 + 6 +
         advance_cycles(((lo_entry + 1) & 0xff) == 0, org + first_branch_next,
                        org + first_branch_target) +
         6 +
         advance_cycles(((hi_entry + 1) & 0xff) == 0, org + second_branch_next,
                        org + second_branch_target) +
         2 + 3;
}

std::size_t move_loops(const std::vector<region_move>& moves) {
  std::size_t loops = 0;
  for (const region_move& m : moves) loops += copy_loops(m.bytes);
  return loops;
}

std::uint32_t move_bytes(const std::vector<region_move>& moves) {
  return move_frame_bytes + static_cast<std::uint32_t>(move_loops(moves)) * copy_loop_bytes;
}

void add_copy_loop(std::vector<player_line>& lines, const std::string& label,
                   const std::string& from, const std::string& to, std::uint32_t n) {
  lines.push_back({"", "ldx #" + std::to_string(n)});
  lines.push_back({label, ""});
  lines.push_back({"", "lda " + from + ",x"});
  lines.push_back({"", "sta " + to + ",x"});
  lines.push_back({"", "dex"});
  lines.push_back({"", "bne " + label});
}

std::vector<player_line> move_text(const std::string& p, const std::vector<region_move>& moves) {
  // RAM everywhere for the copy: the bytes go under the I/O area and the
  // KERNAL, and may come from under BASIC.
  std::vector<player_line> lines = {{p + "_move", ""}, {"", "php"}, {"", "sei"},
                                    {"", "lda $01"},   {"", "pha"},  {"", "lda #$34"},
                                    {"", "sta $01"}};
  std::size_t loop = 0;
  for (const region_move& m : moves)
    for (std::uint32_t done = 0; done < m.bytes; done += copy_run)
      add_copy_loop(lines, p + "_move_" + std::to_string(++loop),
                    address_text(m.load + done - 1), address_text(m.run + done - 1),
                    std::min(copy_run, m.bytes - done));
  for (const char* end : {"pla", "sta $01", "plp", "rts"}) lines.push_back({"", end});
  return lines;
}

std::vector<player_line> player_text(const std::string& p, bool moves, bool keeps) {
  // play reads the table entry of this call through the operands of two
  // absolute loads, which it then moves on by one; the table holds the
  // address of each call's stub, or of its only routine. play_init points
  // them back at the tables' start. The carry is set before the jump: the
  // routines do not touch it, and a stub of a call that completes no step
  // clears it.
  std::vector<player_line> lines = {
      {p + "_init", ""},
      {"", "lda #<" + p + "_lo"},
      {"", "sta " + p + "_get_lo+1"},
      {"", "lda #>" + p + "_lo"},
      {"", "sta " + p + "_get_lo+2"},
      {"", "lda #<" + p + "_hi"},
      {"", "sta " + p + "_get_hi+1"},
      {"", "lda #>" + p + "_hi"},
      {"", "sta " + p + "_get_hi+2"},
      {"", "rts"},
      {keeps ? p + "_run" : p, ""},
      {p + "_get_hi", ""},
      {"", "lda " + p + "_hi"},
      {"", "sta " + p + "_jump+2"},
      {p + "_get_lo", ""},
      {"", "lda " + p + "_lo"},
      {"", "sta " + p + "_jump+1"},
      {"", "inc " + p + "_get_lo+1"},
      {"", "bne " + p + "_lo_kept"},
      {"", "inc " + p + "_get_lo+2"},
      {p + "_lo_kept", ""},
      {"", "inc " + p + "_get_hi+1"},
      {"", "bne " + p + "_hi_kept"},
      {"", "inc " + p + "_get_hi+2"},
      {p + "_hi_kept", ""},
      {"", "sec"},
      {p + "_jump", ""},
      {"", "jmp " + p + "_init"},
  };
  if (moves) lines.insert(lines.begin() + 1, {{"", "jsr " + p + "_move"}, {p + "_reset", ""}});
  // The body, jumped to last, returns through the jsr here; the loads back
  // leave the carry it set or cleared.
  if (keeps)
    lines.insert(lines.end(), {{p, ""}, {"", "sta " + p + "_a+1"}, {"", "stx " + p + "_x+1"},
                               {"", "sty " + p + "_y+1"}, {"", "jsr " + p + "_run"},
                               {p + "_a", ""}, {"", "lda #0"}, {p + "_x", ""}, {"", "ldx #0"},
                               {p + "_y", ""}, {"", "ldy #0"}, {"", "rts"}});
  return lines;
}
