// How an input named on the command line is opened and shown: its path less
// trailing separators, and its base name.
#ifndef FRAMEPOKE_PATH_NAME_H_
#define FRAMEPOKE_PATH_NAME_H_

#include <string>

/// The last component of `path`, examined as characters of the C library's
/// current LC_CTYPE locale (run_framepoke sets the user's), so that a byte
/// inside a multibyte character is never taken for a separator; a byte that
/// is not valid text counts as one character. '/' and '\\' separate, a
/// leading "X:" is a drive designator. An empty path or a bare drive gives
/// "."; a path of separators only gives "/"; both leave `path` untouched.
/// Otherwise trailing separators are cut from `path` itself, which is then
/// the name to open and to show.
std::string base_name(std::string& path);

/// An input file of the run, named once for everything that refers to it.
struct input_name {
  std::string path;  ///< the name to open and to show in messages
  std::string base;  ///< the name for the summary and the routine's label
};

/// `argument`'s `base_name`, and the argument as base_name leaves it.
input_name name_input(std::string argument);

#endif  // FRAMEPOKE_PATH_NAME_H_
