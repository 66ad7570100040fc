/*
 * Checks when same_windows_file takes two sets of facts for one file, using hand-built values so
 * that no real file is opened.
 */
#include "windows_file_facts.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// The defaults agree on size and times, so a row spells out just what it varies.
windows_file_facts facts(std::optional<std::uint64_t> volume, unsigned char index,
                         std::uint64_t size = 4, std::uint64_t created = 100,
                         std::uint64_t written = 200) {
  windows_file_facts f;
  f.volume = volume;
  f.index[0] = index;
  f.size = size;
  f.creation_time = created;
  f.last_write_time = written;
  return f;
}

TEST(WindowsFileFacts, OneFileWhateverSerialItsNameGives) {
  struct row {
    const char* what;
    windows_file_facts a, b;
    bool same;
  };
  // Every row expecting true has matching indexes. Size and times decide only when both serials
  // are known and differ: facts(7, 1) against facts(8, 1, 5) fails on size 4 versus 5, while the
  // one-sided nullopt row passes with all three different.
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
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.same, same_windows_file(r.a, r.b));
    // Swapping the arguments must not change the answer.
    EXPECT_EQ(r.same, same_windows_file(r.b, r.a));
  }
}

TEST(WindowsFileFacts, TheWholeIndexCounts) {
  windows_file_facts a = facts(7, 1), b = facts(7, 1);
  // facts() fills in index[0] alone, so a difference in byte 15 catches a comparison that stops
  // early.
  b.index[15] = 1;
  EXPECT_FALSE(same_windows_file(a, b));
}

}  // namespace
