// What the programs check of their command line before they use it.
//
// On Windows a program of this kind gets its arguments in the ANSI code
// page, converted from the UTF-16 command line with best-fit mapping:
// "frame0.bin" typed in full-width letters (U+FF46 and on) arrives as
// "frame0.bin" in ASCII, the name of another file, and a character the code
// page lacks at all as '?'. The start-up's
// wildcard expansion converts the names it finds the same way. So an
// argument that the code page cannot hold exactly must never reach a file.
#ifndef FRAMEPOKE_COMMAND_LINE_H_
#define FRAMEPOKE_COMMAND_LINE_H_

#include <optional>
#include <string>

/// On Windows: when an argument of the process's command line (the program's
/// name aside), a file that a wildcard pattern among them matches included,
/// cannot be held exactly by the ANSI code page, the message body that
/// names the first such one, without a line end or a full stop, such as
/// `argument "<U+FF46>rame0.bin" is outside the ANSI code page (1252)`;
/// nothing when every one is held, and always elsewhere. In the name shown,
/// each character the code page lacks, and each control character, stands
/// as <U+XXXX>: '<' and '>' are never part of a Windows file name, so the
/// name reads the same on any console and in any file.
std::optional<std::string> argument_outside_code_page();

#endif  // FRAMEPOKE_COMMAND_LINE_H_
