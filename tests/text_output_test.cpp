/*
 * Checks text_output, which gathers text in a buffer and hands it to a sink callback in pieces.
 * Each test passes a lambda that appends to a string and keeps track of its calls, so both the
 * text and the way it was cut can be compared. The tests flush before comparing, because the last
 * piece may still be in the buffer.
 */
#include "text_output.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(TextOutput, DeliversEverythingInOrderThroughATinyBuffer) {
  std::string text;
  std::vector<std::size_t> pieces;
  text_output out(
      [&](const char* data, std::size_t size) {
        text.append(data, size);
        pieces.push_back(size);
      },
      1);
  std::string expected;
  for (int i = 0; i < 100; ++i) {
    const std::string line =
        "line " + std::to_string(i) + std::string(static_cast<std::size_t>(i), '.') + "\n";
    out.write(line);
    expected += line;
    // Three bytes are asked for though the capacity is 1, so claim must give more room than the
    // buffer was made with. Committing two of them keeps the 'z' out of the text.
    char* p = out.claim(3);
    p[0] = 'a';
    p[1] = 'b';
    p[2] = 'z';
    out.commit(2);
    expected += "ab";
  }
  out.flush();
  EXPECT_EQ(expected, text);
  EXPECT_GT(pieces.size(), 10u) << "a small buffer hands text on in several pieces";
  const std::size_t calls = pieces.size();
  out.flush();
  EXPECT_EQ(calls, pieces.size()) << "flushing an empty buffer calls nothing";
}

// The default buffer against small ones: the same text, a routine of over
// 3 MiB handed on in four pieces.
TEST(TextOutput, TheDefaultBufferGivesWhatASmallOneGivesInFewerPieces) {
  std::string expected;
  for (int i = 0; expected.size() < (std::size_t{3} << 20) + 12345; ++i) {
    expected += "    sta label+$";
    expected += std::to_string(i);
    expected += '\n';
  }
  struct row {
    std::size_t capacity;
    std::size_t pieces;  // how many writes the sink is given
  };
  const std::size_t size = expected.size();
  // The divisions round up, which matches only if each piece but the last is full, even though the
  // writes are 1000 bytes long. At 2^18 bytes, 3 MiB makes twelve full pieces and the remainder a
  // thirteenth.
  const std::vector<row> rows = {
      {64, (size + 63) / 64},
      {std::size_t{1} << 18, (size + (std::size_t{1} << 18) - 1) >> 18},
      {text_output::default_capacity, 4},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.capacity);
    std::string text;
    std::size_t pieces = 0;
    text_output out(
        [&](const char* data, std::size_t n) {
          text.append(data, n);
          ++pieces;
        },
        r.capacity);
    for (std::size_t at = 0; at < size; at += 1000)
      out.write(std::string_view(expected).substr(at, 1000));
    out.flush();
    EXPECT_EQ(expected, text);
    EXPECT_EQ(r.pieces, pieces);
  }
}

TEST(TextOutput, WhatTheSinkThrowsReachesTheCallerAndNothingIsHandedOnTwice) {
  int calls = 0;
  std::string delivered;
  text_output out(
      [&](const char* data, std::size_t size) {
        ++calls;
        if (calls == 2) throw std::runtime_error("full");
        delivered.append(data, size);
      },
      64);
  out.write(std::string(64, 'a'));
  out.flush();
  out.write(std::string(10, 'b'));
  EXPECT_THROW(out.flush(), std::runtime_error);
  EXPECT_EQ(2, calls);
  // The ten b's are lost with the failed call: the buffer counts as empty after the throw, so this
  // flush delivers the c alone.
  out.write("c");
  out.flush();
  EXPECT_EQ(std::string(64, 'a') + "c", delivered);
}

}  // namespace
