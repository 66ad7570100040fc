#include "single_read.h"

// A pipe reaches a Windows program only as an inherited handle, the
// standard input, which has no name the program could be given twice.
std::optional<file_identity> single_read_identity(const std::string&) { return std::nullopt; }
