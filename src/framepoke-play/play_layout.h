// Where everything framepoke-play writes lands, and what each call of the
// player takes.
#ifndef FRAMEPOKE_PLAY_LAYOUT_H_
#define FRAMEPOKE_PLAY_LAYOUT_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "play_plan.h"
#include "play_player.h"

/// One stretch of memory the output may use, as the layout fills it.
struct layout_region {
  std::uint32_t first = 0, end = 0;  ///< where its bytes run: first to end - 1
  /// On the C64, at or above $d000: loaded below $d000, moved by play_init.
  bool moved = false;
  /// One past the last byte placed; past `end` when something did not fit.
  std::uint32_t fill = 0;
  /// One past the last byte of what fits in it: `fill` but for what was
  /// put past the end.
  std::uint32_t placed = 0;
  /// Moved and used: where its bytes are loaded, and the region that holds
  /// them there.
  std::uint32_t load = 0;
  std::size_t load_region = 0;
};

/// Something the layout places, for its messages and the source's order.
struct layout_item {
  enum class kind { player, lists, piece, move, image };
  kind what = kind::player;
  std::size_t index = 0;  ///< the piece's, or the moved region's
};

/// The output's addresses: the player at the first region's start, the
/// tables of the calls' low and high bytes, the stubs; each piece in the
/// first region where it fits whole; then, when play_init moves regions,
/// the move and each moved region's load image. A piece that runs an
/// earlier one's copy takes no bytes: its address and region are the
/// copy's. What fits nowhere is
/// placed past the end of the last region, for the message. Addresses past
/// $ffff are kept as they are.
struct play_layout {
  std::uint32_t org = 0;
  bool moves = false;  ///< play_init moves regions into place
  bool c64 = true;     ///< the C64's ROMs and I/O area lie over its RAM
  std::uint32_t lo_table = 0, hi_table = 0, stubs = 0, pieces = 0;
  /// The last region's fill: with one region, where the output ends.
  std::uint32_t end = 0;
  /// The options gave one region and the output lies in its first part
  /// (on the C64, below $d000): it is told of as before there were
  /// regions, from the start to `limit`, one past the region's end.
  bool one_region = false;
  std::uint32_t limit = 0;
  /// Per --region in the order given (or the one of --org and --limit),
  /// on the C64 each cut in two where it holds both $cfff and $d000.
  std::vector<layout_region> regions;
  /// Where a call's stub lies and what the call takes.
  struct call_place {
    /// None where the call needs no stub: the table names its one piece.
    std::optional<std::uint32_t> stub;
    std::uint64_t own_cycles;  ///< the player's and its stub's
    std::uint64_t cycles;      ///< all, the pieces' included
  };
  std::vector<call_place> calls;             ///< per call
  std::vector<std::uint32_t> piece_address;  ///< per piece, where it runs (a shared one: its copy's)
  std::vector<std::size_t> piece_region;     ///< per piece
  std::uint32_t move_at = 0;                 ///< when `moves`: the move's address
  std::size_t move_region = 0;
  std::vector<region_move> move_list;        ///< per moved region used
  std::vector<std::size_t> moved_regions;    ///< their indices in `regions`
  /// The first that fits in no region, when something does not.
  std::optional<layout_item> unplaced;
  std::uint64_t unplaced_bytes = 0;  ///< all that fits nowhere
};

/// Lays `plan` out in `settings.regions` (when empty, --org to --limit)
/// and counts each call's cycles.
play_layout lay_out(const play_plan& plan, const play_settings& settings);

/// Whether piece `i` of `plan` (its copy, for a shared one) lies wholly in
/// its region: whether it has a place in the output.
bool is_placed(const play_layout& layout, const play_plan& plan, std::size_t i);

/// Throws play_overflow when something fits nowhere. With --org and
/// --limit: "the output ends at $E, N bytes over --limit $L; the first that
/// does not fit: FILE: ROUTINE part K at $A" (or "the player", "the
/// player's tables and call lists"); with --region: "the output does not
/// fit its regions: N bytes fit nowhere; the first: ...".
void check_limit(const play_layout& layout, const play_plan& plan,
                 const std::vector<play_file>& files);

/// Throws play_overflow when a byte of the output would lie where a
/// routine stores or in a --reserve, naming the first item that would,
/// its addresses, the first such byte and the store or the option; and on
/// the C64, when a routine lies under the I/O area (which must then be
/// banked out while play runs) and a routine stores into $d000-$dfff.
void check_overlaps(const play_layout& layout, const play_plan& plan,
                    const std::vector<play_file>& files, const play_settings& settings);

/// What must hold while play_init and play run for the region's bytes
/// (its run addresses and any load image in it) to be seen: "" for none,
/// else which ROMs and whether the I/O area must be banked out, with the
/// values of $01 that do it; always "" off the C64 (--machine=6502).
std::string region_needs(const play_layout& layout, std::size_t region);

/// Throws tool_error when a part's, a stub's, the move's or --program's
/// own label, or an --each-frame label, is one
/// --syntax's assembler refuses (check_label_for_syntax), or would be
/// defined twice, among themselves or with the output's other `labels`
/// (check_play_files), by their label_key.
void check_piece_labels(const play_plan& plan, const play_layout& layout,
                        const std::vector<play_file>& files, const play_settings& settings,
                        output_labels labels);

#endif  // FRAMEPOKE_PLAY_LAYOUT_H_
