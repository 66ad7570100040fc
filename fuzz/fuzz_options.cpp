// Fuzzes the option scan and the integer reading behind -i and -s. The input
// is split at zero bytes into an argument vector; the scan must end in
// settings or in one of its exact messages. The C library's getopt in POSIX
// mode is the reference for which letters are options, which argument is
// each one's value, which are unknown or lack a value, and where the file
// names start; strtoll is the reference for the integers, the binary
// prefix left out.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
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

// One option and its value as getopt hands them over.
struct scanned {
  char letter;
  std::string value;
  std::size_t diagnostics_before;  // the length of the diagnostics before it
};

struct reference_scan {
  std::vector<scanned> options;  // in argument order, up to a missing value
  std::string diagnostics;
  int first_file = 1;
};

// getopt over `args`, with an option string that makes it stop at the first
// non-option ('+') and report a missing value as ':' rather than print
// messages of its own (':').
reference_scan scan_with_getopt(const std::vector<std::string>& args) {
  std::vector<std::string> copies = args;  // getopt takes them as char*
  std::vector<char*> argv;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(args.size());
#if defined(__GLIBC__)
  optind = 0;  // glibc starts afresh, its state of the last scan dropped
#else
  optind = 1;
#endif
  opterr = 0;
  reference_scan r;
  for (int c; (c = getopt(argc, argv.data(), "+:i:l:o:s:r:")) != -1;) {
    const char letter = static_cast<char>(optopt);
    if (c == '?') {
      r.diagnostics += args[0] + ": unknown option -- " + letter + "\n";
    } else if (c == ':') {
      r.diagnostics += args[0] + ": option requires an argument -- " + letter + "\n";
    } else {
      r.options.push_back({static_cast<char>(c), optarg, r.diagnostics.size()});
    }
  }
  r.first_file = optind;
  return r;
}

// What the option's value means: the message of the first one refused,
// empty when all are taken.
std::string first_refusal(const std::vector<scanned>& options, std::size_t& taken) {
  for (taken = 0; taken < options.size(); ++taken) {
    const scanned& o = options[taken];
    switch (o.letter) {
      case 'i': {
        const auto n = reference_integer(o.value);
        if (!n || *n < 0) return "-i needs an integer value for string intendation";
        break;
      }
      case 's':
        if (!reference_integer(o.value)) return "-s needs an integer value for file offset";
        break;
      case 'l':
        if (o.value.size() > 127) return "-l label parameter too long";
        break;
      case 'o':
        if (o.value.size() > 127) return "-o outfile parameter too long";
        break;
      default:
        if (o.value != "a" && o.value != "x" && o.value != "y")
          return "valid values for -r are: a, x, y";
    }
  }
  return {};
}

// The last value taken for `letter`, if any.
std::optional<std::string> last_value(const std::vector<scanned>& options, std::size_t taken,
                                      char letter) {
  std::optional<std::string> value;
  for (std::size_t i = 0; i < taken; ++i)
    if (options[i].letter == letter) value = options[i].value;
  return value;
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

  const reference_scan expected = scan_with_getopt(args);
  std::size_t taken = 0;
  if (error != first_refusal(expected.options, taken)) fail("message differs");
  if (error.empty()) {
    if (first_file != expected.first_file) fail("first file differs from getopt's optind");
    if (diagnostics.str() != expected.diagnostics) fail("diagnostics differ from getopt's");
  } else if (diagnostics.str() !=
             expected.diagnostics.substr(0, expected.options[taken].diagnostics_before)) {
    // A refused value ends the scan: the diagnostics up to it are getopt's.
    fail("diagnostics before the refused value differ from getopt's");
  }

  // Each setting is the last value getopt handed over for its letter, up to
  // the refused one, or the default.
  const run_settings defaults;
  auto number = [&](char letter, std::int32_t fallback) {
    const auto value = last_value(expected.options, taken, letter);
    return value ? *reference_integer(*value) : fallback;
  };
  if (settings.indent != number('i', defaults.indent)) fail("-i value differs");
  if (settings.skip != number('s', defaults.skip)) fail("-s value differs");
  if (settings.label != last_value(expected.options, taken, 'l').value_or(defaults.label))
    fail("-l value differs");
  if (settings.outfile != last_value(expected.options, taken, 'o').value_or(defaults.outfile))
    fail("-o value differs");
  if (std::string(1, settings.reg.letter) !=
      last_value(expected.options, taken, 'r').value_or(std::string(1, defaults.reg.letter)))
    fail("-r value differs");
  if (first_file < 1 || first_file > static_cast<int>(args.size()))
    fail("first file outside the argument vector");
  return 0;
}
