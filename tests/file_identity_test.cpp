#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_system.h"

namespace {

// One look as Windows gives it, with its size and times.
file_identity::look facts(std::optional<std::uint64_t> volume, unsigned char index,
                          std::uint64_t size = 4, std::uint64_t created = 100,
                          std::uint64_t written = 200) {
  file_identity::look f;
  f.volume = volume;
  f.index[0] = index;
  f.size_and_times = std::array<std::uint64_t, 3>{size, created, written};
  return f;
}

// One look as POSIX gives it: a device, an inode and no times.
file_identity::look posix(std::uint64_t device) {
  // With size_and_times left unset, nothing can make up for differing devices: 7 against 8 stays
  // unequal although the indexes match.
  file_identity::look f;
  f.volume = device;
  return f;
}

// The second look stays empty, so the first alone decides.
file_identity wide(const file_identity::look& look) { return {look, std::nullopt}; }

TEST(FileIdentity, OneFileWhateverSerialItsNameGives) {
  struct row {
    const char* what;
    file_identity::look a, b;
    bool same;
  };
  // Size and times count only when both serials are known and differ: 7 and 8 with {4, 100, 200}
  // on both sides match, while a size of 5 on one side parts them. Under one serial, or with one
  // unknown, the index settles it.
  const row rows[] = {
      {"one volume, one index", facts(7, 1), facts(7, 1), true},
      {"one volume, one index, the file written between the looks", facts(7, 1),
       facts(7, 1, 9, 100, 300), true},
      {"one volume, two indexes", facts(7, 1), facts(7, 2), false},
      {"two serials (Wine's drive letters), all else equal", facts(7, 1), facts(8, 1), true},
      {"two serials, another size", facts(7, 1), facts(8, 1, 5), false},
      {"two serials, another creation time", facts(7, 1), facts(8, 1, 4, 101), false},
      {"two serials, another last-write time", facts(7, 1), facts(8, 1, 4, 100, 201), false},
      {"two serials, two indexes, all else equal", facts(7, 1), facts(8, 2), false},
      {"a serial not known", facts(std::nullopt, 1), facts(8, 1, 5, 1, 2), true},
      {"no serial known, two indexes", facts(std::nullopt, 1), facts(std::nullopt, 2), false},
      {"two POSIX devices, one inode", posix(7), posix(8), false},
      {"one POSIX device, one inode", posix(7), posix(7), true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.same, wide(r.a) == wide(r.b));
    EXPECT_EQ(r.same, wide(r.b) == wide(r.a));
  }
}

TEST(FileIdentity, TheWholeIndexCounts) {
  file_identity::look a = facts(7, 1), b = facts(7, 1);
  // facts() sets only index[0], so a comparison of the leading bytes alone would miss this
  // difference.
  b.index[15] = 1;
  EXPECT_FALSE(wide(a) == wide(b));
}

TEST(FileIdentity, TwoIdentitiesAreComparedByALookBothHave) {
  // These two never match each other, so each result shows which look was compared.
  const file_identity::look one = facts(7, 1), other = facts(7, 2);
  struct row {
    const char* what;
    file_identity a, b;
    bool same;
  };
  // The second look counts only where a first is missing; two empty identities are unequal.
  const row rows[] = {
      {"both looks, the wide ones agree", {one, other}, {one, one}, true},
      {"both looks, the wide ones differ", {other, one}, {one, one}, false},
      {"the narrow look alone on one side", {other, one}, {std::nullopt, one}, true},
      {"no look in common", {one, std::nullopt}, {std::nullopt, one}, false},
      {"nothing known", {}, {}, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.same, r.a == r.b);
    EXPECT_EQ(r.same, r.b == r.a);
  }
}

}  // namespace

// The first of a list named again later, each name given as a key (0: one
// that may be read any number of times), against the plain form: the
// earliest name that one after it names again.
TEST(FirstNamedTwice, IsTheEarliestNameALaterOneRepeats) {
  const auto identity = [](int key) -> std::optional<file_identity> {
    if (key == 0) return std::nullopt;
    return wide(facts(1, static_cast<unsigned char>(key)));
  };
  const auto plain = [&](const std::vector<int>& keys) -> std::optional<std::size_t> {
    for (std::size_t later = 0; later < keys.size(); ++later)
      for (std::size_t first = 0; first < later; ++first)
        if (keys[first] != 0 && keys[first] == keys[later]) return first;
    return std::nullopt;
  };
  struct row {
    std::vector<int> keys;
    std::optional<std::size_t> expected;
  };
  const row rows[] = {
      {{}, std::nullopt},
      {{1}, std::nullopt},
      {{0, 0, 0}, std::nullopt},
      {{1, 2, 3}, std::nullopt},
      {{1, 1}, 0},
      {{0, 1, 0, 1}, 1},
      {{1, 2, 2, 1}, 1},
      {{1, 2, 1, 2}, 0},
      {{3, 0, 4, 4, 3}, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.keys));
    const auto got = first_named_twice(r.keys.size(), [&](std::size_t i) { return identity(r.keys[i]); });
    EXPECT_EQ(r.expected, got);
    EXPECT_EQ(plain(r.keys), got);
  }
}
