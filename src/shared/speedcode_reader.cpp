#include "speedcode_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "tool_error.h"
#include "platform.h"
#include "shown_text.h"
#include "stdio_file.h"

namespace {

// What a file may start with: the marks that tell an encoding.
constexpr std::string_view utf8_mark = "\xef\xbb\xbf";
constexpr std::string_view utf16_little_endian_mark = "\xff\xfe";
constexpr std::string_view utf16_big_endian_mark = "\xfe\xff";
constexpr std::size_t longest_mark = utf8_mark.size();

}  // namespace

speedcode_reader::speedcode_reader(std::string file_name,
                                   std::optional<std::uint32_t> label_address)
    : file_name_(std::move(file_name)), label_address_(label_address) {}

void speedcode_reader::feed(std::string_view piece) {
  if (start_) {
    // A mark may come in pieces of a byte: its bytes are gathered first.
    const std::size_t taken = std::min(piece.size(), longest_mark - start_->size());
    start_->append(piece.substr(0, taken));
    piece.remove_prefix(taken);
    if (start_->size() < longest_mark) return;
    take_start();
  }
  take_lines(piece);
}

void speedcode_reader::take_start() {
  const std::string bytes = std::move(*start_);
  start_.reset();
  std::string_view start = bytes;
  // Windows PowerShell 5's ">" writes UTF-16, whose every other byte is 0:
  // no line of it would read, and the message says why.
  if (start.starts_with(utf16_little_endian_mark) || start.starts_with(utf16_big_endian_mark))
    throw tool_error(shown_file_name(file_name_) + ": is UTF-16; save it as UTF-8 or ASCII");
  // Several Windows editors start a UTF-8 file so; it is no part of a line.
  if (start.starts_with(utf8_mark)) start.remove_prefix(utf8_mark.size());
  take_lines(start);
}

void speedcode_reader::take_lines(std::string_view piece) {
  while (!piece.empty()) {
    const std::size_t end = piece.find('\n');
    if (end == std::string_view::npos) {
      if (pending_.size() + piece.size() > max_speedcode_line + 1) {
        ++line_number_;
        fail_too_long();
      }
      pending_.append(piece);
      return;
    }
    if (pending_.empty()) {
      take_line(piece.substr(0, end));
    } else {
      pending_.append(piece.substr(0, end));
      take_line(pending_);
      pending_.clear();
    }
    piece.remove_prefix(end + 1);
  }
}

std::vector<routine_cost> speedcode_reader::finish() {
  if (start_) take_start();
  if (!pending_.empty()) {
    take_line(pending_);
    pending_.clear();
  }
  if (open_)
    fail_at(open_->cost.line, "routine " + shown_text(open_->cost.name) +
                                  " has no rts: the file ends at line " +
                                  std::to_string(line_number_) + " (cut short?)");
  if (routines_.empty()) throw tool_error(shown_file_name(file_name_) + ": holds no routine");
  return std::move(routines_);
}

void speedcode_reader::fail_at(std::uint64_t line, const std::string& what) const {
  throw tool_error(file_line(file_name_, line) + ": " + what);
}

void speedcode_reader::fail_too_long() const {
  // framepoke writes such a line for an indent of nearly this size; lifting
  // the limit would let one line take any amount of memory.
  fail_at(line_number_, "line longer than the " + std::to_string(max_speedcode_line) +
                            " bytes framepoke-cost reads (an indent, -i, that large?)");
}

void speedcode_reader::fail_on_line(const std::string& what, std::string_view text) const {
  // A line of another kind of file may be long, its start says enough.
  constexpr std::size_t shown = 100;
  std::string quoted = "\"" + shown_text(text.substr(0, shown)) + "\"";
  if (text.size() > shown) quoted += "...";
  fail_at(line_number_, what + ": " + quoted);
}

void speedcode_reader::take(const speedcode_line&, std::string_view, std::uint64_t) {}

void speedcode_reader::relabel(std::uint64_t, std::string_view) {}

void speedcode_reader::take_line(std::string_view text) {
  ++line_number_;
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (text.size() > max_speedcode_line)
    fail_too_long();
  speedcode_line line = parse_speedcode_line(text);
  using kind = speedcode_line::kind;
  if (line.what == kind::other) fail_on_line("not a line framepoke writes", text);
  if (!open_ && !line.whole_label.empty()) {
    // framepoke's label line for a file whose name holds ';'. Read as an
    // instruction it would stand outside a routine, so it is the label;
    // read as a comment it is the label if an instruction follows.
    if (line.what == kind::blank) {
      maybe_label_ = possible_label{line_number_, std::string(line.whole_label)};
    } else {
      const std::string_view name = line.whole_label;
      line = speedcode_line{};
      line.what = kind::label;
      line.name = name;
    }
  }
  if (line.what == kind::label) {
    maybe_label_.reset();
    open_routine(line.name, line_number_);
  }
  if (line.what == kind::label || line.what == kind::blank) {
    take(line, text, line_number_);
    return;
  }
  if (!open_ && maybe_label_) {
    const possible_label label = std::move(*maybe_label_);
    maybe_label_.reset();
    open_routine(label.name, label.number);
    // Taken as a comment when it was read, it turns out to be the label.
    relabel(label.number, label.name);
  }
  if (!open_) fail_on_line("instruction outside a routine", text);
  if (line.what != kind::rts) {
    if (open_->reg == 0) open_->reg = line.reg;
    if (line.reg != open_->reg)
      fail_on_line(std::string("register ") + line.reg + " in a routine of register " + open_->reg,
                   text);
    if (line.what == kind::load) open_->loaded = true;
    if (!open_->loaded)
      fail_on_line(std::string(line.what == kind::store ? "store" : "step") + " before any load",
                   text);
  }
  open_->cost.add(*instruction_of(line.what, store_to(label_address_, line.offset)));
  if (line.what == kind::rts) {
    routines_.push_back(std::move(open_->cost));
    open_.reset();
  }
  take(line, text, line_number_);
}

void speedcode_reader::open_routine(std::string_view name, std::uint64_t line) {
  if (open_)
    fail_at(open_->cost.line, "routine " + shown_text(open_->cost.name) +
                                  " has no rts: the next routine begins at line " +
                                  std::to_string(line));
  open_.emplace();
  open_->cost.name = std::string(name);
  open_->cost.line = line;
}

std::vector<routine_cost> read_speedcode_file(const std::string& path, speedcode_reader& reader) {
  stdio_file owned;
  std::FILE* file = stdin;
  if (path != "-") {
    owned.reset(open_file_to_read(path));
    if (!owned) throw tool_error(shown_file_name(path) + ": " + std::strerror(errno));
    file = owned.get();
  } else {
    read_standard_input_as_bytes();
  }
  std::vector<char> block(read_block_bytes);
  for (;;) {
    const std::size_t got = std::fread(block.data(), 1, block.size(), file);
    if (got == 0) break;
    reader.feed(std::string_view(block.data(), got));
  }
  if (std::ferror(file)) throw tool_error(shown_file_name(path) + ": " + std::strerror(errno));
  return reader.finish();
}

std::vector<routine_cost> read_speedcode_file(const std::string& path,
                                              std::optional<std::uint32_t> label_address) {
  speedcode_reader reader(path, label_address);
  return read_speedcode_file(path, reader);
}
