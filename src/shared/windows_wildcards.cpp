// cmd.exe passes wildcard patterns on as they were typed, so on Windows the
// program's start-up expands them, as a Unix shell would have done, before
// main sees the arguments. MinGW-w64's start-up code does this when the
// program defines _dowildcard as non-zero; a quoted pattern stays as it is,
// and one that matches no file is passed on unchanged. The names it finds
// reach argv converted to the ANSI code page with best fit, so the
// argument check (command_line.h) reads the same expansion in UTF-16.
extern "C" {
int _dowildcard = -1;
}
