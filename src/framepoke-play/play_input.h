// The speedcode files framepoke-play reads, kept line by line: the routines
// are copied into its output as they were written, hand edits and all.
#ifndef FRAMEPOKE_PLAY_INPUT_H_
#define FRAMEPOKE_PLAY_INPUT_H_

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "speedcode_line.h"
#include "play_options.h"

/// One line of a routine after its label, as read.
struct play_line {
  speedcode_line::kind what = speedcode_line::kind::blank;
  char reg = 0;
  std::uint8_t value = 0;    ///< a load's
  std::uint64_t offset = 0;  ///< a store's
  std::string label;         ///< a store's
  std::uint64_t number = 0;  ///< its line in the file
  std::string text;          ///< without its line end; empty where not kept
};

/// One routine: its label, the blank and comment lines before it, and its
/// lines up to its rts.
struct play_routine {
  std::string name;
  std::uint64_t line = 0;
  std::string label_text;
  std::vector<play_line> before;
  std::vector<play_line> lines;
  /// Its text is kept whole, as the source needs it (see read_play_file).
  bool text_kept = true;
};

/// The routines of one file, and the name it was given by.
struct play_file {
  std::string name;
  std::vector<play_routine> routines;
};

/// Most bytes of text (comments and indents included) and line records
/// framepoke-play holds over all its files, so that memory stays bounded.
inline constexpr std::size_t max_held_text = std::size_t{64} << 20;

/// The most code any output holds: the 6502's memory. Past it, the
/// routines' text is no longer kept (see read_play_file).
inline constexpr std::uint64_t max_output_code = 0x10000;

/// What all files read so far hold, to keep memory bounded.
struct play_holding {
  std::size_t text = 0;
  /// The code of the routines read, each code counted once (as the output
  /// shares it), at its smallest (zero-page stores).
  std::uint64_t code_bytes = 0;
  /// A hash of each code counted. Two codes of one hash count once: the
  /// text is then only kept longer.
  std::set<std::uint64_t> codes;
};

/// Reads the file at `path` ("-": standard input) with framepoke-cost's
/// reader, so with its grammar and its messages (tool_error, status 2);
/// `held`, what the files read before hold, takes the file's share only
/// when it is read whole, as a file that fails is held no more. Once the
/// code of the routines read whole, a routine of the same instructions
/// (labels and offsets alike) as one before counted once, passes
/// max_output_code, which no output can then hold, the text of the
/// routines that follow is not kept
/// (empty play_line::text and play_routine::label_text, no blank lines in
/// a routine and none before it, play_routine::text_kept false): what is
/// kept still gives every routine's and part's bytes and cycles, and their
/// sharing, but no source. Also throws tool_error
/// "FILE:N: more than 64 MiB of text to hold ..." when what is held,
/// the lines' records included, passes max_held_text.
play_file read_play_file(const std::string& path, play_holding& held);

/// A label the output defines, as written, and where it comes from, for
/// messages.
struct output_label {
  std::string name;
  std::string origin;
};

/// Every label the output defines, by its label_key in the chosen syntax,
/// so that two labels 64tass takes as one are found as one.
using output_labels = std::map<std::string, output_label>;

/// Throws tool_error (status 2) "GIVEN_BY: label NAME is not one SYNTAX
/// takes: SYNTAX reads it as WHAT" when --syntax's assembler refuses
/// `name` (label_refusal); `given_by` says where it came from: "--define=X",
/// "--prefix=P" or "FILE:N".
void check_label_for_syntax(const play_settings& settings, const std::string& name,
                            const std::string& given_by);

/// Checks what every assembler must take, throwing tool_error (status 2)
/// at the first fault: each routine's label of the shape every assembler
/// takes, is_label_shape ("FILE:N: routine \"NAME\" has a label not every
/// assembler takes: name the frames with letters, digits and '_' ...");
/// every label the output defines, the player's, its tables', the
/// --define's and the routines', one that --syntax's assembler takes
/// (check_label_for_syntax), and none equal to another but for case where
/// it ignores case; each store's label given
/// by --define ("FILE:N: label NAME is not defined: give
/// --define=NAME=ADDRESS"), its address at most $ffff; no label defined
/// twice in the output, the player's and its tables' included. Returns
/// those labels, for check_piece_labels.
output_labels check_play_files(const std::vector<play_file>& files, const play_settings& settings);

#endif  // FRAMEPOKE_PLAY_INPUT_H_
