// The assembler source framepoke-play writes, in each assembler's syntax.
#ifndef FRAMEPOKE_PLAY_SOURCE_H_
#define FRAMEPOKE_PLAY_SOURCE_H_

#include <string>
#include <vector>

#include "play_layout.h"

/// The ca65 segment of the layout's region `region`: --segment for the
/// first, --segment and "_K" for the K-th (1-based) after it.
std::string play_segment_name(const play_settings& settings, std::size_t region);

/// The whole source, in the forms of --syntax's assembler_row: a comment
/// saying how to call the player; the --define labels; each region used,
/// in address order, from its place form: in the first the player, the
/// tables and the call lists; the routines and parts where the layout put
/// them, copied line by line (an instruction in column 0 indented where
/// that is a label's), a cut part beginning with a reload of its register
/// and ending in rts; play_init's move; each moved region between its
/// run_at and run_back forms; the labels of the pieces that run an earlier
/// one's copy, defined as the copy's ("NAME = COPY"). A piece written whose
/// routine's text was not kept (play_routine::text_kept) throws tool_error
/// "FILE:N: the text of routine NAME was not kept, ...".
std::string play_source(const std::vector<play_file>& files, const play_plan& plan,
                        const play_layout& layout, const play_settings& settings);

#endif  // FRAMEPOKE_PLAY_SOURCE_H_
