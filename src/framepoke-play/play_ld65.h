// The ld65 lines that place a ca65 output's regions: ca65 leaves where a
// segment goes to the linker, and only framepoke-play knows the layout.
#ifndef FRAMEPOKE_PLAY_LD65_H_
#define FRAMEPOKE_PLAY_LD65_H_

#include <string>

#include "play_layout.h"

/// A MEMORY and a SEGMENTS block for ld65, to add to the program's own
/// configuration (ld65 takes several of each): a memory area per region
/// used, in address order, each but the last filled up to the next one's
/// start so that they make one load image, a moved region's area outside
/// the file; a segment per region (play_segment_name), loaded into its
/// area, or for a moved region into the area of its load image and run
/// in its own.
std::string play_ld65_config(const play_layout& layout, const play_settings& settings);

#endif  // FRAMEPOKE_PLAY_LD65_H_
