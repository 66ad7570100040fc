/*
 * Escapes control characters in text bound for a terminal, and builds the small pieces of text
 * that messages and CSV output share. The two-argument shown_text does the work in one pass, with
 * utf8_length telling it where a character from 0x80 up ends. The one-argument form asks the
 * platform whether C1 controls matter, and file names and FILE:LINE prefixes go through it.
 * csv_field only quotes: controls pass through it unescaped.
 */
#include "shown_text.h"

#include "platform.h"
#include "hex_digits.h"

namespace {

// The length of the UTF-8 character that starts `text`, or 0 where none
// does (a lone continuation byte, a sequence cut short, an overlong form, a
// surrogate or a value past U+10FFFF).
std::size_t utf8_length(std::string_view text) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  std::size_t length;
  unsigned char low = 0x80, high = 0xbf;  // the bounds of the second byte
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    // After 0xe0 a second byte below 0xa0 would spell a value that fits in two bytes; after 0xed
    // one above 0x9f would make a surrogate.
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  // The size test comes first, so that a sequence cut short is never read past its end.
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i)
    if (byte(i) < 0x80 || byte(i) > 0xbf) return 0;
  return length;
}

void escape(std::string& shown, unsigned char byte) {
  shown += "\\x";
  shown += hex_digits[byte >> 4];
  shown += hex_digits[byte & 0xf];
}

}  // namespace

std::string shown_text(std::string_view text) { return shown_text(text, c1_controls_possible()); }

std::string shown_file_name(std::string_view name) { return shown_text(name); }

std::string file_line(std::string_view name, std::uint64_t line) {
  return shown_file_name(name) + ":" + std::to_string(line);
}

std::string shown_text(std::string_view text, bool escape_c1) {
  std::string shown;
  shown.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7f) {
      escape(shown, byte);
      ++at;
      continue;
    }
    if (byte < 0x80 || !escape_c1) {
      shown += text[at++];
      continue;
    }
    const std::size_t length = utf8_length(text.substr(at));
    if (length == 0) {
      // Not UTF-8: the byte alone, a control from 0x80 to 0x9f.
      if (byte <= 0x9f)
        escape(shown, byte);
      else
        shown += text[at];
      ++at;
    } else if (byte == 0xc2 && static_cast<unsigned char>(text[at + 1]) <= 0x9f) {
      // U+0080 to U+009F are 0xc2 0x80 to 0xc2 0x9f. utf8_length has found the pair whole, so the
      // second byte exists.
      escape(shown, byte);
      escape(shown, static_cast<unsigned char>(text[at + 1]));
      at += 2;
    } else {
      shown.append(text.substr(at, length));
      at += length;
    }
  }
  return shown;
}

std::string csv_field(const std::string& text) {
  // Text such as a"b comes out as "a""b".
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string counted(std::uint64_t n, std::string_view noun) {
  std::string text = std::to_string(n) + " ";
  text += noun;
  if (n != 1) text += 's';
  return text;
}
