/*
 * Tells whether two names lead to the same file, by identity instead of by spelling. identity_of
 * turns a look at a name into an identity with only its wide half set, and first_named_twice
 * compares such identities across a list of inputs.
 */
#include "file_system.h"

#include <cstring>
#include <utility>
#include <vector>

bool file_identity::look::operator==(const look& other) const {
  // Equal indexes settle it when a volume is unknown or both agree; when the volumes differ, size
  // and times must be known and match.
  if (index != other.index) return false;
  if (!volume || !other.volume || *volume == *other.volume) return true;
  return size_and_times && size_and_times == other.size_and_times;
}

bool file_identity::operator==(const file_identity& other) const {
  // The narrow looks count only where one side has no wide one.
  if (wide && other.wide) return *wide == *other.wide;
  return narrow && other.narrow && *narrow == *other.narrow;
}

std::optional<file_identity> identify_file(const std::string& path) {
  return identify_native_file(native_path(path));
}

std::optional<file_identity> identity_of(const name_look& look) {
  if (!look.examined) return std::nullopt;
  file_identity::look seen;
  seen.volume = look.volume;
  std::memcpy(seen.index.data(), &look.index, sizeof look.index);
  return file_identity{seen, std::nullopt};
}

std::optional<file_identity> single_read_identity(const std::string& path) {
  const name_look look = look_at_name(path);
  return look.single_read ? identity_of(look) : std::nullopt;
}

std::optional<std::size_t> first_named_twice(std::size_t inputs, const identity_at& once) {
  // Only what cannot be read twice is compared with the others, so that a
  // run over many frames compares nothing.
  std::vector<std::pair<file_identity, std::size_t>> seen;
  for (std::size_t i = 0; i < inputs; ++i)
    if (const std::optional<file_identity> identity = once(i)) {
      for (const auto& [other, first] : seen)
        if (other == *identity) return first;
      seen.emplace_back(*identity, i);
    }
  return std::nullopt;
}
