/*
 * Gathers routine names across files and warns about those defined more than once or not portable.
 * begin_file must come before the first `note` of a file, because `note` places a routine in the
 * file begun last; `write` reports what has been gathered.
 */
#include "cost_warnings.h"

#include <utility>

#include "cost_text.h"

void name_warnings::begin_file(std::string file_name) { files_.push_back(std::move(file_name)); }

void name_warnings::note(const routine_cost& r) {
  const place here{files_.size() - 1, r.line};
  // (A hash map would need a newer libstdc++ than the packages depend on.)
  const auto at = index_.find(r.name);
  if (at == index_.end()) {
    const auto added = index_.emplace(std::string(r.name), names_.size()).first;
    // The record reaches its name through the iterator into index_, so later insertions must leave
    // iterators valid. names_ keeps the order of first appearance, in which `write` goes.
    names_.push_back({added, here, here, 1, is_portable_label(r.name)});
    return;
  }
  name_record& record = names_[at->second];
  // A third or later place only raises the count.
  if (++record.count == 2) record.second = here;
}

std::string name_warnings::where(place p) const {
  return shown_text(files_[p.file]) + ":" + std::to_string(p.line);
}

void name_warnings::write(std::ostream& err) const {
  constexpr std::string_view warning = "framepoke-cost: warning: ";
  std::uint64_t foreign = 0, twice = 0;
  for (const name_record& record : names_) {
    // The counter goes on past the limit so the closing line can tell the rest: with a limit of
    // 20, 23 such names leave "3 more names".
    if (!record.portable && ++foreign <= shown_warnings)
      err << warning << where(record.first) << ": label " << shown_text(record.name->first)
          << " is not one every assembler takes (a letter or '_' first, then letters, digits "
             "and '_')\n";
    if (record.count > 1 && ++twice <= shown_warnings)
      err << warning << where(record.second) << ": routine " << shown_text(record.name->first)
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
