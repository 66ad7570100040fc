// The run: the start sequence, the loop over the file pairs and everything
// the console shows besides the banner, the help and the option diagnostics.
#ifndef FRAMEPOKE_FRAMEPOKE_H_
#define FRAMEPOKE_FRAMEPOKE_H_

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "options.h"
#include "output_file.h"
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

/// Appends one routine per consecutive pair of `files` to `output`, printing
/// each pair's summary and label on `out`. Every routine is appended whole
/// or not at all. Throws run_error at the first pair that fails; the
/// routines of the pairs before it stay in the output.
void run_pairs(const run_settings& settings, const std::vector<std::string>& files,
               std::string_view indent_text, const reg_mode& mode, output_file& output,
               std::ostream& out);

/// The whole program for an argument vector, as `main` runs it: the banner,
/// the help check, the option scan, the file checks, the output file and
/// the pairs. Normal console text and the program's messages go to `out`,
/// the option scanner's diagnostics and a message about standard output
/// itself to `err`. `out` is flushed at the end;
/// when that fails, a run that would have ended with status 0 says so on
/// `err` instead. Returns the exit status, 0 after the help or a complete
/// run and 1 after any error.
int run_framepoke(int argc, const char* const argv[], std::ostream& out, std::ostream& err);

#endif  // FRAMEPOKE_FRAMEPOKE_H_
