#include "input_file.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "file_contents.h"
#include "run_error.h"
#include "temp_file.h"

namespace {

// Everything `input` still delivers, read in odd-sized pieces.
bytes rest_of(input_file& input) {
  bytes all;
  std::uint8_t piece[1000];
  // A read of 0 bytes ends the loop. Pieces of 1000 do not divide 65536, so reads also straddle
  // the block boundaries that the skip test aims at.
  for (std::size_t got; (got = input.read(piece, sizeof piece)) > 0;)
    all.insert(all.end(), piece, piece + got);
  return all;
}

// An operating-system pipe holding `content`, written by a thread of its
// own so that it may hold more than the pipe's buffer; the writer stops
// when the reader goes.
class os_pipe {
 public:
  explicit os_pipe(const bytes& content) {
    int ends[2];
    if (pipe(ends) != 0) {
      ADD_FAILURE() << "pipe failed";
      return;
    }
    read_end_ = fdopen(ends[0], "rb");
    // The thread holds its own copy of the content and is the only user of the write end.
    writer_ = std::thread([fd = ends[1], content] {
      std::size_t done = 0;
      while (done < content.size()) {
        const ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
      }
      // The reader sees the end of the file only once the write end is closed; without this its
      // last read would wait forever.
      close(fd);
    });
  }
  // Waits until the content is written or a write fails, so the read end must be drained or closed
  // by then.
  ~os_pipe() { writer_.join(); }
  os_pipe(const os_pipe&) = delete;
  os_pipe& operator=(const os_pipe&) = delete;

  // The stream is never closed here; whoever takes it has to close it.
  std::FILE* take() { return read_end_; }

 private:
  std::FILE* read_end_ = nullptr;
  std::thread writer_;
};

bytes counting(std::size_t size) {
  bytes b(size);
  // The first term alone repeats every 256 bytes, so a skip wrong by a whole block would go
  // unseen. The second shifts the pattern: byte 0 is 0, byte 65536 is 0 + 261, stored as 5.
  for (std::size_t i = 0; i < size; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return b;
}

}  // namespace

TEST(InputFile, SkipGivesTheSameBytesOnAPipeAsOnARegularFile) {
  // A reader that stops reading leaves the writer with a broken pipe.
  std::signal(SIGPIPE, SIG_IGN);
  constexpr std::int32_t block = 65536;
  // 196625 bytes: three whole blocks and a short tail.
  const bytes content = counting(3 * block + 17);
  const std::int32_t size = static_cast<std::int32_t>(content.size());
  for (std::int32_t skip : {-2147483647 - 1, -5, 0, 1, 2, block - 1, block, block + 3,
                            2 * block, size - 1, size, size + 1, 2147483647}) {
    SCOPED_TRACE("skip " + std::to_string(skip));
    // A negative skip counts as 0 and one past the end stops at the end: -5 gives 0, and 196626
    // gives 196625, which leaves nothing to read.
    const std::size_t from = std::min<std::size_t>(skip > 0 ? static_cast<std::size_t>(skip) : 0,
                                                   content.size());
    const bytes expected(content.begin() + static_cast<std::ptrdiff_t>(from), content.end());

    input_file file(file_holding(content).release(), "file");
    file.skip_to(skip);
    EXPECT_EQ(expected, rest_of(file));

    // Declared before its reader and therefore destroyed after it, so the join comes once the
    // input_file is gone.
    os_pipe feed(content);
    input_file piped(feed.take(), "pipe");
    piped.skip_to(skip);
    EXPECT_EQ(expected, rest_of(piped));
  }
}

TEST(InputFile, AReadErrorWhileSkippingNamesTheFile) {
  // A directory opened as a stream cannot be positioned as a regular file
  // and fails on its first read, on Linux with EISDIR.
  std::FILE* directory = std::fopen("/", "rb");
  if (!directory) GTEST_SKIP() << "this system does not open folders as streams";
  input_file input(directory, "/");
  try {
    input.skip_to(2);
    FAIL() << "no error";
  } catch (const run_error& e) {
    EXPECT_EQ(quoted_message("couldn't read file", "/"), e.what());
  }
}

TEST(InputFile, ANameThatCannotBeOpenedIsNamed) {
  // Permission bits do not stop root; the file without them is added when
  // the tests do not run as root.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("framepoke-input-" + std::to_string(getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "frames");
  std::FILE* plain = std::fopen((dir / "plain.txt").c_str(), "w");
  ASSERT_NE(nullptr, plain);
  std::fclose(plain);
  std::filesystem::create_symlink("nowhere.bin", dir / "dangling");
  std::filesystem::create_symlink("loop", dir / "loop");
  // In order: no such file, a link to nothing, a link to itself, a regular file used as a folder,
  // and a folder.
  std::vector<std::string> names = {"missing.bin", "dangling", "loop", "plain.txt/a.bin", "frames"};
  if (geteuid() != 0) {
    std::FILE* locked = std::fopen((dir / "locked.bin").c_str(), "w");
    ASSERT_NE(nullptr, locked);
    std::fclose(locked);
    std::filesystem::permissions(dir / "locked.bin", std::filesystem::perms::none);
    names.push_back("locked.bin");
  }
  std::vector<std::string> paths = {"/"};
  for (const std::string& name : names) paths.push_back((dir / name).string());
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    // Stays empty if the open succeeds, which then fails the comparison below.
    std::string message;
    try {
      input_file::open(path);
    } catch (const run_error& e) {
      message = e.what();
    }
    EXPECT_EQ(quoted_message("couldn't read file", path), message);
  }
  std::filesystem::remove_all(dir);
}

TEST(InputFile, AnInputThatCanBeReadOnceIsRefusedWhereItIsNamedTwice) {
  std::string pattern = (std::filesystem::temp_directory_path() / "framepoke-once-XXXXXX").string();
  ASSERT_NE(nullptr, mkdtemp(pattern.data()));
  const std::filesystem::path dir = pattern;
  const std::string fifo = (dir / "fifo").string(), other = (dir / "other").string();
  const std::string sock = (dir / "sock").string(), file = (dir / "frame.bin").string();
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  ASSERT_EQ(0, mkfifo(other.c_str(), 0600));
  std::fclose(std::fopen(file.c_str(), "w"));
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(sock.size(), sizeof address.sun_path);
  std::copy(sock.begin(), sock.end(), address.sun_path);
  ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address));

  auto refused = [](const std::string& name) {
    return "input file \"" + name + "\" is named more than once, but it can be read only once.";
  };
  const struct {
    std::vector<std::string> names;
    std::string error;
  } rows[] = {
      {{file, fifo, file, fifo}, refused(fifo)},
      {{fifo, fifo}, refused(fifo)},
      // spelt another way, the first spelling is named
      {{fifo, file, (dir / "." / "fifo").string() + "/"}, refused(fifo)},
      {{sock, file, sock}, refused(sock)},
      // two FIFOs, each named once
      {{fifo, file, other}, ""},
      // what can be read again, and names that cannot be examined
      {{file, file, file}, ""},
      {{"/dev/null", file, "/dev/null"}, ""},
      {{"/dev/zero", "/dev/zero"}, ""},
      {{(dir / "missing").string(), (dir / "missing").string()}, ""},
  };
  for (const auto& row : rows) {
    std::vector<input_name> inputs;
    for (const std::string& name : row.names) inputs.push_back(name_input(name));
    SCOPED_TRACE(row.names.front() + " ... " + row.names.back());
    std::string error;
    try {
      refuse_inputs_read_twice(inputs, look_at_inputs(inputs));
    } catch (const run_error& e) {
      error = e.what();
    }
    EXPECT_EQ(row.error, error);
  }
  close(listener);
  std::filesystem::remove_all(dir);
}

// The one look at a name against the looks it stands for: the identity by
// name, the check for what can be read once, and the look at the open file.
TEST(InputFile, ALookAtANameTellsWhatTheLooksItStandsForTell) {
  std::string pattern = (std::filesystem::temp_directory_path() / "framepoke-look-XXXXXX").string();
  ASSERT_NE(nullptr, mkdtemp(pattern.data()));
  const std::filesystem::path dir = pattern;
  const std::string file = (dir / "frame.bin").string(), empty = (dir / "empty.bin").string();
  const std::string fifo = (dir / "fifo").string(), link = (dir / "link").string();
  write_file(file, std::string(1234, '7'));
  write_file(empty, "");
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  std::filesystem::create_symlink(file, link);
  const struct {
    std::string name;
    bool openable;  // opened without waiting, to examine the open file
  } rows[] = {
      {file, true},        {empty, true},       {link, true},
      {dir.string(), true}, {"/dev/null", true}, {fifo, false},
      {(dir / "missing").string(), false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const name_look look = look_at_name(row.name);
    EXPECT_EQ(identify_file(row.name), identity_of(look));
    EXPECT_EQ(single_read_identity(row.name).has_value(), look.single_read);
    EXPECT_EQ(identify_file(row.name).has_value(), look.examined);
    if (!row.openable) continue;
    std::FILE* opened = std::fopen(row.name.c_str(), "rb");
    ASSERT_NE(nullptr, opened);
    const descriptor_kind kind = examine_file(opened);
    std::fclose(opened);
    EXPECT_EQ(kind.directory, look.kind.directory);
    EXPECT_EQ(kind.regular_size, look.kind.regular_size);
  }
  std::filesystem::remove_all(dir);
}
