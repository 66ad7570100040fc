#include "framepoke.h"

#include <clocale>
#include <cwchar>
#include <new>

#include "difference_table.h"
#include "help_text.h"
#include "input_file.h"
#include "run_error.h"

namespace {

// Switches LC_CTYPE to the user's setting for as long as it lives and puts
// the program's own setting back afterwards.
class user_ctype {
 public:
  user_ctype() {
    if (const char* current = std::setlocale(LC_CTYPE, nullptr)) saved_ = current;
    std::setlocale(LC_CTYPE, "");
  }
  ~user_ctype() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  user_ctype(const user_ctype&) = delete;
  user_ctype& operator=(const user_ctype&) = delete;

 private:
  std::string saved_ = "C";
};

// Byte offsets at which the characters of `text` start.
std::vector<std::size_t> character_starts(const std::string& text) {
  std::vector<std::size_t> starts;
  starts.reserve(text.size());
  user_ctype ctype;
  std::mbstate_t state{};
  std::size_t i = 0;
  while (i < text.size()) {
    starts.push_back(i);
    std::size_t length = std::mbrlen(text.data() + i, text.size() - i, &state);
    if (length == static_cast<std::size_t>(-1) || length == static_cast<std::size_t>(-2)) {
      // Not text in this locale: the byte stands for itself.
      length = 1;
      state = std::mbstate_t{};
    } else if (length == 0) {
      length = 1;
    }
    i += length;
  }
  return starts;
}

}  // namespace

std::string base_name(std::string& path) {
  if (path.empty()) return ".";
  const std::vector<std::size_t> starts = character_starts(path);
  auto char_end = [&](std::size_t index) {
    return index + 1 < starts.size() ? starts[index + 1] : path.size();
  };
  auto is_separator = [&](std::size_t index) {
    char c = path[starts[index]];
    return char_end(index) - starts[index] == 1 && (c == '/' || c == '\\');
  };

  std::size_t first = 0;  // first character after a drive designator
  if (starts.size() >= 2 && char_end(1) - starts[1] == 1 && path[starts[1]] == ':') {
    first = 2;
    if (first == starts.size()) return ".";
  }

  std::size_t last_text = starts.size();  // last character that is no separator
  for (std::size_t i = starts.size(); i-- > first;) {
    if (!is_separator(i)) {
      last_text = i;
      break;
    }
  }
  if (last_text == starts.size()) return "/";

  path.resize(char_end(last_text));
  std::size_t begin = starts[first];
  for (std::size_t i = last_text; i-- > first;) {
    if (is_separator(i)) {
      begin = char_end(i);
      break;
    }
  }
  return path.substr(begin);
}

void run_pairs(const run_settings& settings, const std::vector<std::string>& files,
               std::string_view indent_text, const reg_mode& mode, output_file& output,
               std::ostream& out) {
  for (std::size_t i = 0; i + 1 < files.size(); ++i) {
    std::string source_path = files[i];
    std::string destination_path = files[i + 1];
    const std::string source_base = base_name(source_path);
    const std::string destination_base = base_name(destination_path);

    out << "src filename:      " << source_base << '\n'
        << "dst filename:      " << destination_base << '\n'
        << "skip bytes:        " << settings.skip << '\n'
        << "output filename:   " << settings.outfile << '\n'
        << "label:             " << settings.label << '\n'
        << "register:          " << settings.reg << '\n';

    input_file source = input_file::open(source_path);
    input_file destination = input_file::open(destination_path);

    const std::string label_line = make_label_line(source_base, destination_base);
    out << "acme symbol:       " << label_line << '\n';

    // The whole comparison happens before the output is touched, so a pair
    // that fails while reading leaves no partial routine behind.
    const difference_table table = build_difference_table(source, destination, settings.skip);
    output.append([&](text_output& routine) {
      routine.write(label_line);
      write_routine_body(table, mode, indent_text, settings.label, routine);
    });
  }
}

namespace {

// main's start sequence; every failure is thrown from where it is found.
int run_steps(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
  run_settings settings;
  print_info(out);
  if (argc < 2 || is_help_word(argv[1])) {
    print_help(out);
    return 0;
  }
  const int first_file = parse_options(argc, argv, settings, err);
  const int file_count = argc - first_file;
  if (file_count == 0) throw run_error("\nError: no files specified.\n");
  if (file_count == 1) throw run_error("\nError: no destination file given.\n");
  const std::vector<std::string> files(argv + first_file, argv + argc);

  // The inputs as they will be opened, trailing separators removed.
  std::vector<std::string> opened = files;
  for (std::string& path : opened) base_name(path);
  output_file output(settings.outfile, opened);

  const std::string indent_text(static_cast<std::size_t>(settings.indent), ' ');
  run_pairs(settings, files, indent_text, find_reg_mode(settings.reg), output, out);
  output.close();
  out << "done!\n";
  return 0;
}

}  // namespace

int run_framepoke(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
  int status = 1;
  try {
    status = run_steps(argc, argv, out, err);
  } catch (const run_error& failure) {
    (failure.where() == run_error::stream::standard_error ? err : out) << failure.what();
  } catch (const std::bad_alloc&) {
    out << "\nError: out of memory.\n";
  }
  // The console text is what the user asked for; losing it (a full disk
  // behind a redirection, a closed pipe) must not pass for success.
  out.flush();
  if (!out && status == 0) {
    err << "\nError: couldn't write standard output.\n";
    return 1;
  }
  return status;
}
