#include "framepoke.h"

#include <clocale>
#include <cstdio>
#include <cwchar>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "difference_table.h"
#include "help_text.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace {

// The file system's name for a path as the run has it. On Windows the
// command line and fopen read narrow names in the ANSI code page, whereas
// std::filesystem would read them in the C library's locale, which is "C",
// and so take any byte beyond ASCII for another character, and the name for
// another file's.
std::filesystem::path fs_path(const std::string& path) {
#ifdef _WIN32
  const int size = static_cast<int>(path.size());
  const int wide_size = MultiByteToWideChar(CP_ACP, 0, path.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, path.data(), size, wide.data(), wide_size);
  return wide;
#else
  return path;
#endif
}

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

class run_failure {
 public:
  explicit run_failure(std::string message) : message_(std::move(message)) {}
  const std::string& message() const { return message_; }

 private:
  std::string message_;
};

std::string quoted_message(std::string_view what, const std::string& path) {
  std::string message = "\nError: ";
  message.append(what).append(" \"").append(path).append("\".\n");
  return message;
}

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

file_handle open_input(const std::string& path) {
  file_handle file(std::fopen(path.c_str(), "rb"));
  std::error_code ec;
  // Opening a directory succeeds on some systems and only the first read
  // fails; it is refused here, without reading, so that pipes still work.
  if (!file || std::filesystem::is_directory(fs_path(path), ec))
    throw run_failure(quoted_message("couldn't read file", path));
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  return file;
}

// The output file's size before a pair is appended, so that a failed pair
// can be taken back out; nothing can be taken back from a device.
struct rollback_point {
  std::filesystem::path path;
  bool possible = false;
  std::uintmax_t size = 0;

  explicit rollback_point(const std::string& outfile) : path(fs_path(outfile)) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
      size = std::filesystem::file_size(path, ec);
      possible = !ec;
    }
  }
  void restore() const {
    std::error_code ec;
    if (possible) std::filesystem::resize_file(path, size, ec);
  }
};

void write_pair(const run_settings& settings, const std::string& label_line,
                const difference_table& table, std::string_view indent_text,
                const reg_mode& mode) {
  const std::string write_error = quoted_message("couldn't write file", settings.outfile);
  rollback_point before(settings.outfile);
  std::FILE* raw = std::fopen(settings.outfile.c_str(), "a");
  if (!raw) throw run_failure(write_error);
  bool written = false;
  try {
    std::setvbuf(raw, nullptr, _IONBF, 0);
    text_output output([raw](const char* data, std::size_t size) {
      return std::fwrite(data, 1, size, raw) == size;
    });
    output.write(label_line);
    write_routine_body(table, mode, indent_text, output);
    written = output.flush() && std::fflush(raw) == 0 && !std::ferror(raw);
  } catch (...) {
    std::fclose(raw);
    before.restore();
    throw;
  }
  if (std::fclose(raw) != 0) written = false;
  if (!written) {
    before.restore();
    throw run_failure(write_error);
  }
}

void check_outfile_is_not_an_input(const run_settings& settings,
                                   const std::vector<std::string>& files) {
  std::error_code ec;
  const std::filesystem::path outfile = fs_path(settings.outfile);
  if (!std::filesystem::exists(outfile, ec)) return;
  for (const std::string& file : files) {
    // Compare the name as it will be opened, trailing separators removed.
    std::string opened = file;
    base_name(opened);
    if (std::filesystem::equivalent(outfile, fs_path(opened), ec))
      throw run_failure("\nError: output file \"" + settings.outfile + "\" is also an input file.\n");
  }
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

std::string run_pairs(const run_settings& settings, const std::vector<std::string>& files,
                      std::string_view indent_text, const reg_mode& mode, std::ostream& out) {
  try {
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

      file_handle source = open_input(source_path);
      file_handle destination = open_input(destination_path);

      const std::string label_line = make_label_line(source_base, destination_base);
      out << "acme symbol:       " << label_line << '\n';

      // The whole comparison happens before the output is touched, so a
      // pair that fails while reading leaves no partial routine behind.
      const difference_table table =
          build_difference_table(source.get(), destination.get(), settings.skip, indent_text,
                                 mode.store, settings.label);
      switch (table.status) {
        case table_status::complete:
          break;
        case table_status::source_unreadable:
          throw run_failure(quoted_message("couldn't read file", source_path));
        case table_status::destination_unreadable:
          throw run_failure(quoted_message("couldn't read file", destination_path));
        case table_status::destination_short:
          throw run_failure("\nError: destination file \"" + destination_path +
                            "\" is shorter than source file \"" + source_path + "\".\n");
      }
      source.reset();
      destination.reset();
      write_pair(settings, label_line, table, indent_text, mode);
    }
  } catch (const run_failure& failure) {
    return failure.message();
  }
  return {};
}

int run_framepoke(int argc, const char* const argv[], std::ostream& out, std::ostream& err) {
  try {
    run_settings settings;
    print_info(out);
    if (argc < 2 || is_help_word(argv[1])) {
      print_help(out);
      return 0;
    }
    const option_scan scan = parse_options(argc, argv, settings, err);
    if (!scan.error.empty()) throw run_failure(scan.error);

    const int file_count = argc - scan.first_file;
    if (file_count == 0) throw run_failure("\nError: no files specified.\n");
    if (file_count == 1) throw run_failure("\nError: no destination file given.\n");
    const std::vector<std::string> files(argv + scan.first_file, argv + argc);

    check_outfile_is_not_an_input(settings, files);
    std::FILE* created = std::fopen(settings.outfile.c_str(), "w");
    if (!created) throw run_failure(quoted_message("couldn't create file", settings.outfile));
    if (std::fclose(created) != 0)
      throw run_failure(quoted_message("couldn't write file", settings.outfile));

    const std::string indent_text(static_cast<std::size_t>(settings.indent), ' ');
    const reg_mode& mode = find_reg_mode(settings.reg);
    const std::string failure = run_pairs(settings, files, indent_text, mode, out);
    if (!failure.empty()) throw run_failure(failure);
    out << "done!\n";
    return 0;
  } catch (const run_failure& failure) {
    out << failure.message();
    return 1;
  } catch (const std::bad_alloc&) {
    out << "\nError: out of memory.\n";
    return 1;
  }
}
