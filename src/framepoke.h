// The run: the start sequence, the loop over the file pairs and everything
// the console shows besides the banner, the help and the option diagnostics.
#ifndef FRAMEPOKE_FRAMEPOKE_H_
#define FRAMEPOKE_FRAMEPOKE_H_

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "routine_writer.h"

/// The last component of `path`, examined as characters of the user's
/// locale (LC_CTYPE from the environment, the program's own locale restored
/// before returning), so that a byte inside a multibyte character is never
/// taken for a separator; a byte that is not valid text counts as one
/// character. '/' and '\\' separate, a leading "X:" is a drive designator.
/// An empty path or a bare drive gives "."; a path of separators only gives
/// "/"; both leave `path` untouched. Otherwise trailing separators are cut
/// from `path` itself, which is then the name to open and to show.
std::string base_name(std::string& path);

/// Writes one routine per consecutive pair of `files` to `settings.outfile`,
/// which must exist, printing each pair's summary and label on `out`.
/// Every routine is appended whole or not at all: when a pair fails, the
/// output file is left as it was before that pair. Returns an empty text on
/// success, else the message that ends the run with status 1.
std::string run_pairs(const run_settings& settings, const std::vector<std::string>& files,
                      std::string_view indent_text, const reg_mode& mode, std::ostream& out);

/// The whole program for an argument vector, as `main` runs it: the banner,
/// the help check, the option scan, the file checks, the output file and
/// the pairs. Normal console text and the program's messages go to `out`,
/// the option scanner's diagnostics to `err`. Returns the exit status, 0
/// after the help or a complete run and 1 after any error.
int run_framepoke(int argc, const char* const argv[], std::ostream& out, std::ostream& err);

#endif  // FRAMEPOKE_FRAMEPOKE_H_
