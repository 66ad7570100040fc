/*
 * Records where each routine name first and second appears, then prints the warnings in one go.
 * For each file begin_file has to come before note, which stores the file as an index into files_;
 * write sorts the names by first place and caps each kind of warning.
 */
#include "cost_warnings.h"

#include <algorithm>
#include <utility>

#include "assemblers.h"
#include "shown_text.h"

void name_warnings::begin_file(std::string file_name) { files_.push_back(std::move(file_name)); }

void name_warnings::note(const routine_cost& r) {
  const place here{files_.size() - 1, r.line};
  auto at = names_.find(r.name);
  if (at == names_.end())
    at = names_.emplace(r.name, name_record{here, here, 0, is_portable_label(r.name)}).first;
  // The count starts at 0, so the first note makes it 1 and the second sets the second place; a
  // third only raises the count.
  if (++at->second.count == 2) at->second.second = here;
}

std::string name_warnings::where(place p) const {
  return file_line(files_[p.file], p.line);
}

void name_warnings::write(std::ostream& err) const {
  constexpr std::string_view warning = "framepoke-cost: warning: ";
  // The names in the order first read: that of their first places.
  std::vector<const std::pair<const std::string, name_record>*> order;
  for (const auto& entry : names_) order.push_back(&entry);
  // The map is ordered by name; places compare by file index, then line, which gives the order of
  // reading.
  std::sort(order.begin(), order.end(),
            [](const auto* a, const auto* b) { return a->second.first < b->second.first; });
  std::uint64_t foreign = 0, twice = 0;
  for (const auto* entry : order) {
    const auto& [name, record] = *entry;
    // The counter goes on past the limit: 23 such names give 20 lines and a last one for 3 more.
    if (!record.portable && ++foreign <= shown_warnings)
      err << warning << where(record.first) << ": label " << shown_text(name)
          << " is not one every assembler takes ("
          << (is_label_shape(name) ? label_refusals(name)
                                   : "a letter or '_' first, then letters, digits and '_'")
          << ")\n";
    if (record.count > 1 && ++twice <= shown_warnings)
      err << warning << where(record.second) << ": routine " << shown_text(name)
          << " is also at " << where(record.first) << "; assembled together, its label is defined "
          << (record.count == 2 ? std::string("twice") : std::to_string(record.count) + " times")
          << "\n";
  }
  if (foreign > shown_warnings)
    err << warning << "... and " << counted(foreign - shown_warnings, "more name")
        << " that not every assembler takes\n";
  if (twice > shown_warnings)
    err << warning << "... and " << counted(twice - shown_warnings, "more name") << " that "
        << (twice - shown_warnings == 1 ? "is" : "are") << " defined more than once\n";
}
