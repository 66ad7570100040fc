// Each routine written once: pieces whose code is the same share one copy.
#ifndef FRAMEPOKE_PLAY_SHARING_H_
#define FRAMEPOKE_PLAY_SHARING_H_

#include <vector>

#include "play_plan.h"

/// Makes every piece of `plan` whose code is that of an earlier piece a
/// user of that piece's copy (play_piece::copy names it), so that the code
/// is written once and every call that runs either runs that copy. Two
/// pieces have the same code when they are written (lines_of) as the same
/// instructions in the same order: loads of the same register and value,
/// the same inx or iny, stores of the same register to the same address,
/// rts. How the text reads does not count: comments, blank lines, indents,
/// capitals, and which --define label a store reaches its address through.
/// The stores' labels must be defined (check_play_files).
void share_pieces(play_plan& plan, const std::vector<play_file>& files,
                  const play_settings& settings);

#endif  // FRAMEPOKE_PLAY_SHARING_H_
