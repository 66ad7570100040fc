#include "play_sharing.h"

#include <cstdint>
#include <map>

namespace {

using kind = speedcode_line::kind;

// One instruction as it assembles: what it is, its register, and its value
// or the address it stores to. Two pieces of the same list of these are the
// same machine code, whatever their text.
std::uint32_t instruction_key(kind what, char reg, std::uint32_t operand) {
  return static_cast<std::uint32_t>(what) << 24 | static_cast<std::uint32_t>(reg) << 16 | operand;
}

using shapes = std::vector<std::vector<routine_shape>>;  // per file and routine

std::vector<std::uint32_t> code_of(const play_piece& piece, const std::vector<play_file>& files,
                                   const shapes& all, const play_settings& settings) {
  const play_routine& r = files[piece.file].routines[piece.routine];
  const routine_shape& shape = all[piece.file][piece.routine];
  const piece_lines written = lines_of(r, shape, piece);
  std::vector<std::uint32_t> code;
  if (written.reloads) code.push_back(instruction_key(kind::load, shape.reg, written.reload_value));
  for (std::size_t i = written.from; i < written.to; ++i) {
    const play_line& line = r.lines[i];
    if (!instruction_of(line.what, instruction::absolute_store)) continue;
    std::uint64_t operand = line.what == kind::load ? line.value : 0;
    if (line.what == kind::store) {
      const play_define* d = settings.defines.find(line.label);
      operand = ((d ? d->address : 0) + line.offset) & 0xffff;
    }
    code.push_back(instruction_key(line.what, line.what == kind::rts ? 0 : line.reg,
                                   static_cast<std::uint32_t>(operand)));
  }
  if (written.returns) code.push_back(instruction_key(kind::rts, 0, 0));
  return code;
}

// FNV-1a over the instructions: only a way to find the pieces worth
// comparing, which are then compared in full.
std::uint64_t hash_of(const std::vector<std::uint32_t>& code) {
  std::uint64_t hash = 14695981039346656037u;
  for (std::uint32_t word : code)
    for (int shift = 0; shift < 32; shift += 8) {
      hash ^= word >> shift & 0xff;
      hash *= 1099511628211u;
    }
  return hash;
}

}  // namespace

void share_pieces(play_plan& plan, const std::vector<play_file>& files,
                  const play_settings& settings) {
  // The written pieces by the hash of their code. Only hashes and indices
  // are kept: a candidate's code is made again to compare, so that memory
  // holds two pieces' code at a time, not every piece's. A tree, not a hash
  // table, whose bucket array would make the program need libstdc++ 11.
  std::multimap<std::uint64_t, std::size_t> written;
  // Each routine's shape made once, not once for each of its parts.
  shapes all(files.size());
  for (std::size_t f = 0; f < files.size(); ++f)
    for (const play_routine& r : files[f].routines) all[f].push_back(shape_of(r, settings));
  for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
    play_piece& piece = plan.pieces[i];
    piece.shares.reset();
    const std::vector<std::uint32_t> code = code_of(piece, files, all, settings);
    const std::uint64_t hash = hash_of(code);
    const auto [first, last] = written.equal_range(hash);
    for (auto at = first; at != last; ++at)
      if (code_of(plan.pieces[at->second], files, all, settings) == code) {
        piece.shares = at->second;
        break;
      }
    if (!piece.shares) written.emplace(hash, i);
  }
}
