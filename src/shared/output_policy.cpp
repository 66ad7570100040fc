#include "output_policy.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>
#include <utility>

#include "interrupts.h"

namespace fs = std::filesystem;

output_clash clash_of(const std::optional<file_identity>& output, std::size_t inputs,
                      const identity_at& input, bool streams) {
  if (!output) return output_clash::none;
  for (std::size_t i = 0; i < inputs; ++i)
    if (input(i) == output) return output_clash::input;
  if (streams && identify_standard_stream(standard_stream::output) == output)
    return output_clash::standard_output;
  if (streams && identify_standard_stream(standard_stream::error) == output)
    return output_clash::standard_error;
  return output_clash::none;
}

namespace {

// Where an output's name leads.
struct destination {
  fs::path path;         // the name at the end of its links
  bool in_place = false;  // written into as it is, not replaced
};

// Follows the links of `name` one by one, as opening it would, to the name
// that a rename must replace, so that the link itself stays. A link into
// the process's own streams leads to a file as it is open, not to a name,
// and the name is written into; so is one whose links do not end.
destination follow_links(const std::string& name) {
  destination where{native_path(name)};
  std::error_code ec;
  // The system's own bound on links followed in one lookup.
  for (int links = 0; links < 40; ++links) {
    if (!fs::is_symlink(fs::symlink_status(where.path, ec))) return where;
    if (names_own_stream(where.path)) break;
    const fs::path target = fs::read_symlink(where.path, ec);
    if (ec) break;
    where.path = target.is_absolute() ? target : where.path.parent_path() / target;
  }
  where.in_place = true;
  return where;
}

// Where `name` is written: into it as it is when it leads to anything but
// a regular file or nothing.
destination destination_of(const std::string& name) {
  destination where = follow_links(name);
  if (!where.in_place && kind_of_output(where.path) == output_kind::other) where.in_place = true;
  return where;
}

// Writes `text` to `file` and closes it: 0, or the errno of the first
// failure.
int write_and_close(std::FILE* file, const std::string& text) {
  int failure = 0;
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0)
    failure = errno;
  if (std::fclose(file) != 0 && failure == 0) failure = errno;
  return failure;
}

// Makes a new file in `target`'s folder under a short name of its own, so
// that any name the output may have leaves room for it, and so that two
// runs on one output do not write into each other's file. Exclusively:
// nothing already at that name, a link included, is followed.
std::FILE* create_beside(const fs::path& target, fs::path& made) {
  std::random_device random;
  for (int tries = 0; tries < 100; ++tries) {
    char tag[16];
    std::snprintf(tag, sizeof tag, ".fp%08x", static_cast<unsigned>(random()));
    made = target.parent_path() / tag;
    std::FILE* file = create_new_file(made, target);
    if (file || errno != EEXIST) return file;
  }
  errno = EEXIST;
  return nullptr;
}

}  // namespace

void write_outputs(std::vector<output_text> outputs) {
  // Text mode throughout: lines end in CR LF on Windows, as on standard
  // output there and in framepoke's own files.
  std::vector<std::pair<destination, output_text*>> replaced;
  for (output_text& output : outputs) {
    destination where = destination_of(output.path);
    if (!where.in_place) {
      replaced.emplace_back(std::move(where), &output);
      continue;
    }
    // A file renamed over a FIFO or a device would take it away from its
    // reader, and from everyone when it is /dev/null.
    std::FILE* file = std::fopen(output.path.c_str(), "w");
    const int failure = file ? write_and_close(file, output.text) : errno;
    if (failure != 0) throw output_failure{output.path, failure};
    std::string().swap(output.text);
  }
  if (replaced.empty()) return;
  // From before the first new file exists an interrupt waits, so that none
  // is left beside an output; one that comes before the renames removes
  // them all and leaves the outputs as they were.
  interrupt_hold hold;
  std::vector<fs::path> made;  // the new file of each of `replaced`, in order
  const auto take_back = [&](std::size_t from) {
    std::error_code ec;
    for (std::size_t i = from; i < made.size(); ++i) fs::remove(made[i], ec);
  };
  for (auto& [where, output] : replaced) {
    fs::path path;
    std::FILE* file = create_beside(where.path, path);
    int failure = file ? 0 : errno;
    if (file) {
      made.push_back(path);
      failure = write_and_close(file, output->text);
    }
    std::string().swap(output->text);
    if (failure != 0) {
      take_back(0);
      throw output_failure{output->path, failure};
    }
  }
  if (interrupt_received()) {
    take_back(0);
    hold.release();
  }
  // Once an output is replaced, the run is done but for its status: the
  // hold stays until the process ends, so that a signal now can neither
  // end it as if it had failed nor leave one output replaced and not the
  // next.
  for (std::size_t i = 0; i < made.size(); ++i) {
    if (replace_file(made[i], replaced[i].first.path)) {
      hold.keep();
      continue;
    }
    const int failure = errno;
    take_back(i);
    throw output_failure{replaced[i].second->path, failure};
  }
}

bool same_output(const std::string& a, const std::string& b) {
  const auto identity = identify_file(a);
  if (identity) return identity == identify_file(b);
  if (identify_file(b)) return false;
  // Neither is a file yet: one entry of one folder would be made for both.
  const fs::path first = follow_links(a).path, second = follow_links(b).path;
  const auto folder = [](const fs::path& path) {
    return identify_native_file(path.has_parent_path() ? path.parent_path() : fs::path("."));
  };
  const auto folder_identity = folder(first);
  return folder_identity && folder_identity == folder(second) &&
         same_entry_name(first.filename(), second.filename());
}

void refuse_unwritable_output(const std::string& path) {
  const destination where = destination_of(path);
  if (where.in_place || kind_of_output(where.path) != output_kind::regular) return;
  if (!may_write(where.path)) throw output_failure{path, errno};
}
