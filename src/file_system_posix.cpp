#include "file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include "stdio_file.h"

std::filesystem::path native_path(const std::string& path) { return path; }

int file_descriptor(std::FILE* file) { return fileno(file); }

namespace {

// Whether two looks saw the same file-system object.
bool same_object(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

descriptor_kind examine_descriptor(int descriptor) {
  descriptor_kind kind;
  struct stat status {};
  if (descriptor < 0 || fstat(descriptor, &status) != 0) return kind;
  kind.directory = S_ISDIR(status.st_mode);
  if (S_ISREG(status.st_mode)) kind.regular_size = static_cast<std::uint64_t>(status.st_size);
  return kind;
}

bool names_one_of(const std::filesystem::path& path, const std::vector<std::string>& others) {
  struct stat named {};
  if (stat(path.c_str(), &named) != 0) return false;
  for (const std::string& other : others) {
    struct stat status {};
    if (stat(other.c_str(), &status) == 0 && same_object(status, named)) return true;
  }
  return false;
}

std::optional<file_identity> single_read_identity(const std::string& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0 || !(S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode)))
    return std::nullopt;
  return file_identity{static_cast<std::uint64_t>(status.st_dev),
                       static_cast<std::uint64_t>(status.st_ino)};
}

namespace {

// A descriptor that closes itself unless it is handed on.
class descriptor {
 public:
  explicit descriptor(int fd) : fd_(fd) {}
  ~descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  descriptor(const descriptor&) = delete;
  descriptor& operator=(const descriptor&) = delete;
  int get() const { return fd_; }
  int release() { return std::exchange(fd_, -1); }
  void reset(int fd) {
    if (fd_ >= 0) close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// Empties the regular file open as `fd` (`status` its fstat) through a
// descriptor of its own, closed at once. ext4 (with its default
// auto_da_alloc) takes a file emptied by truncation and then written for a
// replace-via-truncate, and forces the allocation of all its blocks when
// the descriptor that emptied it is closed: on this one, that happens while
// the file is still empty. Truncating the run's own descriptor would have
// the run's close wait for every block written (bench/compare's pair
// workload, on ext4).
bool empty_file(const char* path, int fd, const struct stat& status) {
  if (status.st_size == 0) return true;
  const descriptor other(open(path, O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  struct stat seen {};
  // The name may have been pointed elsewhere meanwhile; then only the
  // run's own descriptor is sure to reach the file.
  if (other.get() >= 0 && fstat(other.get(), &seen) == 0 && same_object(seen, status))
    return ftruncate(other.get(), 0) == 0;
  return ftruncate(fd, 0) == 0;
}

// No file the run opens may keep the number of a standard stream that was
// closed when the program started. stdio would write console text into a
// file the run writes; and a name for that stream (/dev/stdin, /dev/fd/1)
// would open again whatever file held the number, the output or another
// input, where it must name nothing and fail to open. False when the file
// cannot be given a number of its own.
bool keep_off_standard_numbers(descriptor& fd) {
  if (fd.get() > STDERR_FILENO) return true;
  fd.reset(fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  return fd.get() >= 0;
}

}  // namespace

std::FILE* open_input_file(const std::string& path) {
  // fopen, not open and fdopen: fdopen asks the system for the
  // descriptor's flags, one call more per input, and a run over many small
  // frames (bench/compare's screen workload) opens one input per frame.
  // Only an input that took the number of a closed standard stream moves.
  stdio_file file(std::fopen(path.c_str(), "rb"));
  if (!file || fileno(file.get()) > STDERR_FILENO) return file.release();
  descriptor fd(fcntl(fileno(file.get()), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  file.reset();  // gives the standard number back
  if (fd.get() < 0) return nullptr;
  std::FILE* moved = fdopen(fd.get(), "rb");
  if (moved) fd.release();
  return moved;
}

output_open_result open_output_file(const std::string& path, std::FILE*& file) {
  // Opened without emptying it: another run may be writing it, and its file
  // must stay as it is until this run knows it is the only writer.
  descriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666));
  if (fd.get() < 0 || !keep_off_standard_numbers(fd)) return output_open_result::failed;
  struct stat status {};
  if (fstat(fd.get(), &status) != 0) return output_open_result::failed;
  if (S_ISREG(status.st_mode)) {
    // flock, not fcntl: an fcntl lock belongs to the process and goes with
    // the first close of any descriptor of the file, the one that empties
    // it below among them; flock's belongs to this open file alone. Where
    // the file system has no locks at all, the run goes on without one.
    if (flock(fd.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
      return output_open_result::in_use;
    if (!empty_file(path.c_str(), fd.get(), status)) return output_open_result::failed;
  }
  file = fdopen(fd.get(), "w");
  if (!file) return output_open_result::failed;
  fd.release();
  return output_open_result::opened;
}

bool truncate_file(std::FILE* file, std::uint64_t size) {
  const off_t at = static_cast<off_t>(size);
  return ftruncate(fileno(file), at) == 0 && fseeko(file, at, SEEK_SET) == 0;
}

bool is_standard_stream(const std::filesystem::path& path, standard_stream which) {
  const int fd = which == standard_stream::output ? STDOUT_FILENO : STDERR_FILENO;
  struct stat console {}, named {};
  if (fstat(fd, &console) != 0 || stat(path.c_str(), &named) != 0) return false;
  return !S_ISCHR(console.st_mode) && same_object(console, named);
}

std::FILE* open_temporary_file() {
  // std::tmpfile would take /tmp whatever TMPDIR says.
  const char* folder = std::getenv("TMPDIR");
  std::string name = folder && *folder ? folder : "/tmp";
  name += "/framepoke-XXXXXX";
  descriptor fd(mkstemp(name.data()));
  if (fd.get() < 0) return nullptr;
  unlink(name.c_str());
  if (!keep_off_standard_numbers(fd)) return nullptr;
  std::FILE* file = fdopen(fd.get(), "w+b");
  if (file) fd.release();
  return file;
}
