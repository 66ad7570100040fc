#include "play_player.h"

namespace {

// Offsets from the player's start, as player_text lays it out.
constexpr std::uint32_t first_branch_next = 38, first_branch_target = 41;
constexpr std::uint32_t second_branch_next = 46, second_branch_target = 49;

// "bne" over the high byte's inc: taken, 3 cycles and one more when it
// lands in another page; not taken, 2 and the inc's 6.
std::uint64_t advance_cycles(bool crosses_page, std::uint32_t next, std::uint32_t target) {
  if (crosses_page) return 2 + 6;
  return 3 + ((next >> 8) != (target >> 8) ? 1 : 0);
}

}  // namespace

bool call_needs_stub(std::size_t pieces, bool completes, bool last) {
  return pieces != 1 || !completes || last;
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

std::vector<player_line> player_text(const std::string& p) {
  // play reads the table entry of this call through the operands of two
  // absolute loads, which it then moves on by one; the table holds the
  // address of each call's stub, or of its only routine. play_init points
  // them back at the tables' start. The carry is set before the jump: the
  // routines do not touch it, and a stub of a call that completes no step
  // clears it.
  return {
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
      {p, ""},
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
}
