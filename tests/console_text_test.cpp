/*
 * Checks in what pieces and in what order console_text hands text to its two writers, and how it
 * reports a writer that fails. Step lists go through pieces, which plays them on a fresh
 * console_text and records every writer call in one shared list, so the order across the streams
 * shows as well as the splits. The failure test builds its own object, since the writers in pieces
 * always succeed.
 */
#include "console_text.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using stream = console_text::stream;

// One step given to console_text: text for a stream, or a flush of it
// (empty text), or of both streams at the end (`all`).
struct step {
  stream which;
  std::string text;
  bool all = false;
};

// What reached the writers, one entry per write: "o:" or "e:" and the piece.
std::vector<std::string> pieces(const std::vector<step>& steps, std::size_t capacity = 64) {
  // Both writers append here by reference, so it is declared before the console_text that holds
  // them.
  std::vector<std::string> written;
  console_text text(
      [&](const char* data, std::size_t size) {
        written.push_back("o:" + std::string(data, size));
        return true;
      },
      [&](const char* data, std::size_t size) {
        written.push_back("e:" + std::string(data, size));
        return true;
      },
      capacity);
  for (const step& s : steps) {
    // Tested first: a step for both streams also has empty text and would otherwise flush only the
    // stream it names.
    if (s.all)
      text.flush_all();
    else if (s.text.empty())
      EXPECT_TRUE(text.flush(s.which));
    else
      EXPECT_TRUE(text.write(s.which, s.text));
  }
  return written;
}

TEST(ConsoleText, HandsTextOnInWholePiecesAndInOrder) {
  const stream o = stream::output, e = stream::error;
  struct row {
    const char* what;
    std::vector<step> steps;
    std::vector<std::string> written;
  };
  const row rows[] = {
      {"the output's lines wait for a flush", {{o, "ab"}, {o, "c\n"}, {o, "d\n"}, {o, ""}},
       {"o:abc\nd\n"}},
      {"a flush of nothing writes nothing", {{o, ""}, {e, ""}}, {}},
      {"the error goes out a line at a time", {{e, "x: "}, {e, "y"}, {e, "\n"}, {e, "z\n"}},
       {"e:x: y\n", "e:z\n"}},
      {"several lines at once go together", {{e, "1\n2\n3"}, {e, "\n"}}, {"e:1\n2\n", "e:3\n"}},
      {"a flush leaves the error's unfinished line", {{e, "a\nb"}, {e, ""}}, {"e:a\n"}},
      {"the output goes before the error's text",
       {{o, "banner\n"}, {e, "x: unknown option -- q\n"}, {o, "more\n"}, {o, ""}},
       {"o:banner\n", "e:x: unknown option -- q\n", "o:more\n"}},
      {"an unfinished error line goes before the output's text",
       {{e, "part"}, {o, "line\n"}, {o, ""}}, {"e:part", "o:line\n"}},
      {"everything at the end, the error's unfinished line too",
       {{o, "a\n"}, {o, "b"}, {stream::output, "", true}}, {"o:a\nb"}},
      {"the end writes the error's rest", {{e, "c\nd"}, {stream::output, "", true}},
       {"e:c\n", "e:d"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.written, pieces(r.steps));
  }
}

// With a capacity of 4, the 15 bytes of one write go out as three pieces of 4, the third holding
// two a's and two b's; the last 3 bytes wait for the flush.
TEST(ConsoleText, AFullOutputBufferIsHandedOnWhole) {
  const std::vector<std::string> written =
      pieces({{stream::output, std::string(10, 'a') + std::string(5, 'b')},
              {stream::output, ""}},
             4);
  EXPECT_EQ((std::vector<std::string>{"o:aaaa", "o:aaaa", "o:aabb", "o:bbb"}), written);
}

TEST(ConsoleText, AFailedWriteIsReportedForItsStreamFromThenOn) {
  bool output_works = false;
  std::string error_text;
  console_text text([&](const char*, std::size_t) { return output_works; },
                    [&](const char* data, std::size_t size) {
                      error_text.append(data, size);
                      return true;
                    });
  // Succeeds although the writer would fail, because the text is only buffered; the flush is what
  // reaches the writer.
  EXPECT_TRUE(text.write(stream::output, "lost\n"));
  EXPECT_FALSE(text.flush(stream::output));
  // The writer works again, yet both calls below must still return false: the failure sticks to
  // the stream.
  output_works = true;
  EXPECT_FALSE(text.write(stream::output, "later\n"));
  EXPECT_FALSE(text.flush(stream::output));
  // A failure of the output is not the error's.
  EXPECT_TRUE(text.write(stream::error, "err\n"));
  EXPECT_EQ("err\n", error_text);
}

}  // namespace
