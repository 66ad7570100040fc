/*
 * Reads a speedcode listing and adds up the cost of each routine in it. read_speedcode_file feeds
 * blocks of bytes to a speedcode_reader, which cuts them into lines and follows the routines: a
 * label opens one, an rts closes it and moves it to the result. finish must follow the last feed,
 * as it takes a last line without a newline and checks that no routine is left open. The first
 * line that doesn't fit throws cost_error, so a file gives all its routines or none.
 */
#include "cost_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "cost_error.h"
#include "cost_line.h"
#include "cost_platform.h"
#include "cost_text.h"
#include "stdio_file.h"

speedcode_reader::speedcode_reader(std::string file_name,
                                   std::optional<std::uint32_t> label_address)
    : file_name_(std::move(file_name)), label_address_(label_address) {}

// A piece may end anywhere in a line. A line that lies whole in one piece is parsed in place; only
// a split one is gathered in pending_, which never holds a newline.
void speedcode_reader::feed(std::string_view piece) {
  while (!piece.empty()) {
    const std::size_t end = piece.find('\n');
    if (end == std::string_view::npos) {
      // The 1 leaves room for the CR of a longest line ending in CR LF, which take_line strips
      // before its own check. The line is counted here because take_line won't see it.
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
  if (!pending_.empty()) {
    take_line(pending_);
    pending_.clear();
  }
  // Tested after the pending line, which may be the very rts that closes the routine.
  if (inside_)
    fail_at(routine_line_, "routine " + shown_text(current_.name) +
                               " has no rts: the file ends at line " +
                               std::to_string(line_number_) + " (cut short?)");
  if (routines_.empty()) throw cost_error(file_name_ + ": holds no routine");
  return std::move(routines_);
}

void speedcode_reader::fail_at(std::uint64_t line, const std::string& what) const {
  throw cost_error(file_name_ + ":" + std::to_string(line) + ": " + what);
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

// Zero means no register yet: the first instruction to name one fixes it until the next label.
void speedcode_reader::check_register(char reg, std::string_view text) {
  if (reg_ == 0) reg_ = reg;
  if (reg != reg_)
    fail_on_line(std::string("register ") + reg + " in a routine of register " + reg_, text);
}

// Checks the line against the state, changes the state, and only then tells the observer, so the
// observer sees accepted lines only, blank ones included.
void speedcode_reader::take_line(std::string_view text) {
  ++line_number_;
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  if (text.size() > max_speedcode_line)
    fail_too_long();
  const speedcode_line line = parse_speedcode_line(text);
  using kind = speedcode_line::kind;
  if (line.what == kind::blank) {
    if (observer_) observer_->take(line, text, line_number_);
    return;
  }
  if (line.what == kind::other) fail_on_line("not a line framepoke writes", text);
  if (line.what == kind::label) {
    // The error points at the label of the routine left open, not at the new label.
    if (inside_)
      fail_at(routine_line_, "routine " + shown_text(current_.name) +
                                 " has no rts: the next routine begins at line " +
                                 std::to_string(line_number_));
    inside_ = true;
    // Nothing carries over from the routine before: each must load before its first store or step.
    loaded_ = false;
    reg_ = 0;
    routine_line_ = line_number_;
    current_ = routine_cost{};
    current_.name = std::string(line.name);
    current_.line = line_number_;
    if (observer_) observer_->take(line, text, line_number_);
    return;
  }
  if (!inside_) fail_on_line("instruction outside a routine", text);
  switch (line.what) {
    case kind::load:
      check_register(line.reg, text);
      loaded_ = true;
      current_.add(instruction::load);
      break;
    case kind::store: {
      check_register(line.reg, text);
      if (!loaded_) fail_on_line("store before any load", text);
      // With the label at $00f0, offset 15 reaches $00ff and is a zero-page store, offset 16
      // reaches $0100 and is absolute. Without a label address every store counts as absolute.
      const bool zero_page = label_address_ && line.offset < 0x100 &&
                             *label_address_ + line.offset < 0x100;
      current_.add(zero_page ? instruction::zero_page_store : instruction::absolute_store);
      break;
    }
    case kind::step:
      check_register(line.reg, text);
      if (!loaded_) fail_on_line("step before any load", text);
      current_.add(instruction::step);
      break;
    case kind::rts:
      current_.add(instruction::rts);
      routines_.push_back(std::move(current_));
      // A moved-from object has no dependable content, so it is replaced by a fresh one.
      current_ = routine_cost{};
      inside_ = false;
      break;
    case kind::label:
    case kind::blank:
    case kind::other:
      break;
  }
  if (observer_) observer_->take(line, text, line_number_);
}

std::vector<routine_cost> read_speedcode_file(const std::string& path,
                                              std::optional<std::uint32_t> label_address,
                                              speedcode_observer* observer) {
  // Holds only a file opened here; standard input is used through the plain pointer and never
  // handed to it.
  stdio_file owned;
  std::FILE* file = stdin;
  if (path != "-") {
    owned.reset(std::fopen(path.c_str(), "rb"));
    if (!owned) throw cost_error(path + ": " + std::strerror(errno));
    file = owned.get();
  } else {
    read_standard_input_as_bytes();
  }
  speedcode_reader reader(path, label_address);
  reader.observe(observer);
  std::vector<char> block(std::size_t{1} << 16);
  for (;;) {
    const std::size_t got = std::fread(block.data(), 1, block.size(), file);
    if (got == 0) break;
    reader.feed(std::string_view(block.data(), got));
  }
  // fread gives 0 both at the end and on an error. Asking before finish keeps a failed read from
  // being reported as a routine without rts.
  if (std::ferror(file)) throw cost_error(path + ": " + std::strerror(errno));
  return reader.finish();
}
