// The run: the start sequence, the loop over the file pairs and everything
// the console shows besides the banner, the help and the option diagnostics.
#ifndef FRAMEPOKE_FRAMEPOKE_H_
#define FRAMEPOKE_FRAMEPOKE_H_

#include <ostream>
#include <vector>

#include "options.h"
#include "output_file.h"
#include "path_name.h"

/// Appends one routine per consecutive pair of `inputs` to `output`, as
/// `settings` ask for, printing each pair's summary and label on `out`.
/// `looks` are look_at_inputs' of `inputs`, what each input is opened as
/// where they tell it; the inputs are examined when opened otherwise.
/// Every routine is appended whole or not at all. Throws run_error at the
/// first pair that fails; the routines of the pairs before it stay in the
/// output.
void run_pairs(const run_settings& settings, const std::vector<input_name>& inputs,
               output_file& output, std::ostream& out, const std::vector<name_look>& looks = {});

/// The whole program for an argument vector, as `main` runs it: LC_CTYPE
/// set from the environment (the user's character set, for base names),
/// the banner, the help check, the option scan, the file checks, the output
/// file and the pairs. Normal console text and the program's messages go
/// to `out`, the option scanner's diagnostics and a message about standard
/// output itself to `err`. `out` is flushed at the end; when that fails, a
/// run that would have ended with status 0 says so on `err` instead.
/// Returns the exit status, 0 after the help or a complete run and 1 after
/// any error.
int run_framepoke(int argc, const char* const argv[], std::ostream& out, std::ostream& err);

#endif  // FRAMEPOKE_FRAMEPOKE_H_
