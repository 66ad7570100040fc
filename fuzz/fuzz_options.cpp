// Fuzzes the option scan and the integer reading behind -i and -s. The input
// is split at zero bytes into an argument vector; the scan must end in
// settings or in one of its exact messages, and agree with a plain reading
// of the scanning rules (and with strtoll for the integers, the binary
// prefix left out).
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "options.h"
#include "run_error.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "fuzz_options: %s\n", what);
  std::abort();
}

// Whether strtoll would see the binary prefix 0b or 0B: C libraries that
// follow C23 (glibc 2.38 and later, which C++ compilers ask for) read it;
// option values have none, "0b1" is 0 followed by other text.
bool has_binary_prefix(const std::string& text) {
  std::size_t at = text.find_first_not_of(" \t\n\v\f\r");
  if (at == std::string::npos) return false;
  if (text[at] == '+' || text[at] == '-') ++at;
  return at + 1 < text.size() && text[at] == '0' && (text[at + 1] == 'b' || text[at + 1] == 'B');
}

std::optional<std::int32_t> reference_integer(const std::string& text) {
  if (has_binary_prefix(text)) return 0;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 0);
  if (end == text.c_str() || errno == ERANGE) return std::nullopt;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

struct reference_scan {
  run_settings settings;  // the register apart
  char reg = 'a';
  int first_file = 1;
  std::string error;
  std::string diagnostics;
};

// The scanning rules, read as plainly as possible.
reference_scan scan_by_the_rules(const std::vector<std::string>& args) {
  reference_scan r;
  const int argc = static_cast<int>(args.size());
  int next = 1;
  while (next < argc && r.error.empty()) {
    const std::string& arg = args[static_cast<std::size_t>(next)];
    if (arg.size() < 2 || arg[0] != '-') break;
    ++next;
    if (arg == "--") break;
    for (std::size_t pos = 1; pos < arg.size(); ++pos) {
      const char letter = arg[pos];
      if (std::string("ilosr").find(letter) == std::string::npos) {
        r.diagnostics += args[0] + ": unknown option -- " + letter + "\n";
        continue;
      }
      std::string value;
      if (pos + 1 < arg.size()) {
        value = arg.substr(pos + 1);
      } else if (next < argc) {
        value = args[static_cast<std::size_t>(next++)];
      } else {
        r.diagnostics += args[0] + ": option requires an argument -- " + letter + "\n";
        break;
      }
      if (letter == 'i') {
        const auto n = reference_integer(value);
        if (!n || *n < 0) r.error = "-i needs an integer value for string intendation";
        else r.settings.indent = *n;
      } else if (letter == 's') {
        const auto n = reference_integer(value);
        if (!n) r.error = "-s needs an integer value for file offset";
        else r.settings.skip = *n;
      } else if (letter == 'l') {
        if (value.size() >= 128) r.error = "-l label parameter too long";
        else r.settings.label = value;
      } else if (letter == 'o') {
        if (value.size() >= 128) r.error = "-o outfile parameter too long";
        else r.settings.outfile = value;
      } else {
        if (value != "a" && value != "x" && value != "y")
          r.error = "valid values for -r are: a, x, y";
        else r.reg = value[0];
      }
      break;
    }
  }
  r.first_file = next;
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> args = {"fp"};
  std::string current;
  for (std::size_t i = 0; i < size && args.size() < 64; ++i) {
    if (data[i] == 0) {
      args.push_back(current);
      current.clear();
    } else {
      current += static_cast<char>(data[i]);
    }
  }
  if (args.size() < 64) args.push_back(current);

  // Every argument is also read as an integer on its own.
  for (const std::string& arg : args) {
    if (read_integer(arg) != reference_integer(arg)) fail("read_integer differs from strtoll");
  }

  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  run_settings settings;
  std::ostringstream diagnostics;
  std::string error;
  int first_file = static_cast<int>(args.size());
  try {
    first_file = parse_options(static_cast<int>(args.size()), argv.data(), settings, diagnostics);
  } catch (const run_error& e) {
    error = e.what();
  }

  const reference_scan expected = scan_by_the_rules(args);
  if (error != expected.error) fail("message differs");
  if (error.empty() && first_file != expected.first_file) fail("first file differs");
  if (diagnostics.str() != expected.diagnostics) fail("diagnostics differ");
  if (settings.indent != expected.settings.indent || settings.skip != expected.settings.skip ||
      settings.label != expected.settings.label || settings.outfile != expected.settings.outfile ||
      settings.reg.letter != expected.reg)
    fail("settings differ");
  if (error.empty() && (settings.indent < 0 || settings.label.size() > 127 ||
                             settings.outfile.size() > 127 ||
                             std::string("axy").find(settings.reg.letter) == std::string::npos))
    fail("accepted settings out of their limits");
  if (first_file < 1 || first_file > static_cast<int>(args.size()))
    fail("first file outside the argument vector");
  return 0;
}
