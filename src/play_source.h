// The assembler source framepoke-play writes, in each assembler's syntax.
#ifndef FRAMEPOKE_PLAY_SOURCE_H_
#define FRAMEPOKE_PLAY_SOURCE_H_

#include <string>
#include <vector>

#include "play_layout.h"

/// The whole source: a comment saying how to call the player; the
/// --define labels; the placement (ACME, 64tass and xa "* = ORG", dasm
/// "processor 6502" and "org ORG", ca65 `.segment "NAME"`); the player;
/// the tables; the call lists; the routines and parts, copied line by
/// line, a cut part beginning with a reload of the register's value and
/// ending in rts. For dasm, which reads a word in column 0 as a label, an
/// instruction line written there gets an indent. A piece written whose
/// routine's text was not kept (play_routine::text_kept) throws cost_error
/// "FILE:N: the text of routine NAME was not kept, ...".
std::string play_source(const std::vector<play_file>& files, const play_plan& plan,
                        const play_layout& layout, const play_settings& settings);

#endif  // FRAMEPOKE_PLAY_SOURCE_H_
