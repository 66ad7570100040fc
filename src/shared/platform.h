// What framepoke-cost and framepoke-play do differently on Windows.
#ifndef FRAMEPOKE_PLATFORM_H_
#define FRAMEPOKE_PLATFORM_H_

#include <cstdio>
#include <string>
#include <string_view>

/// Makes standard input give its bytes as they are, as a file opened with
/// "rb" does: on Windows it is a text stream, which drops the CR of CR LF
/// and ends at the first 0x1a byte. Nothing to do elsewhere.
void read_standard_input_as_bytes();

/// Opens the file at `path` to read its bytes, as fopen with "rb" does, and
/// like it returns null with errno set when it cannot. On Windows a name
/// that the system refuses as a file name sets ENOENT, as a name of no file
/// does: such a name is most often a wildcard pattern that matched nothing,
/// which the start-up passes on as it is.
std::FILE* open_file_to_read(const std::string& path);

/// True for an argument that asks for help the platform's own way: "/?"
/// on Windows; none elsewhere.
bool is_platform_help_word(std::string_view argument);

/// True where text shown on the terminal may carry C1 controls (the bytes
/// 0x80 to 0x9f, or those characters in UTF-8). False on Windows in an
/// ANSI code page other than UTF-8: there those bytes are letters and the
/// lead bytes of double-byte characters, and the console takes none of
/// them as a control.
bool c1_controls_possible();

#endif  // FRAMEPOKE_PLATFORM_H_
