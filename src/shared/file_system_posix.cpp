#include "file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <system_error>
#include <utility>

std::filesystem::path native_path(const std::string& path) { return path; }

namespace {

descriptor_kind kind_of(const struct stat& status) {
  descriptor_kind kind;
  kind.directory = S_ISDIR(status.st_mode);
  if (S_ISREG(status.st_mode)) kind.regular_size = static_cast<std::uint64_t>(status.st_size);
  return kind;
}

// What a look that filled `status` tells.
name_look look_of(const struct stat& status) {
  name_look look;
  look.examined = true;
  look.single_read = S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode);
  look.kind = kind_of(status);
  look.volume = static_cast<std::uint64_t>(status.st_dev);
  look.index = static_cast<std::uint64_t>(status.st_ino);
  return look;
}

// The identity in `status`, filled by a look that gave `looked` (0 when it
// worked).
std::optional<file_identity> identity_of(int looked, const struct stat& status) {
  return looked == 0 ? identity_of(look_of(status)) : std::nullopt;
}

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
  // The name may have been pointed elsewhere meanwhile; then only the
  // run's own descriptor is sure to reach the file.
  struct stat seen {};
  if (other.get() >= 0 && identity_of(fstat(other.get(), &seen), seen) == identity_of(0, status))
    return ftruncate(other.get(), 0) == 0;
  return ftruncate(fd, 0) == 0;
}

// A stream in `mode` for the descriptor `opened`, which it takes over;
// null when `opened` is not open or cannot be kept off the standard
// numbers. No file the run opens may keep the number of a standard stream
// that was closed when the program started. stdio would write console text
// into a file the run writes; and a name for that stream (/dev/stdin,
// /dev/fd/1) would open again whatever file held the number, the output or
// another input, where it must name nothing and fail to open.
stdio_file stream_of(int opened, const char* mode) {
  descriptor fd(opened);
  if (fd.get() >= 0 && fd.get() <= STDERR_FILENO)
    fd.reset(fcntl(fd.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  if (fd.get() < 0) return nullptr;
  stdio_file file(fdopen(fd.get(), mode));
  if (file) fd.release();
  return file;
}

}  // namespace

descriptor_kind examine_file(std::FILE* file) {
  struct stat status {};
  if (fstat(fileno(file), &status) != 0) return {};
  return kind_of(status);
}

std::optional<file_identity> identify_native_file(const std::filesystem::path& path) {
  struct stat status {};
  return identity_of(stat(path.c_str(), &status), status);
}

std::optional<file_identity> identify_file(std::FILE* file) {
  struct stat status {};
  return identity_of(fstat(fileno(file), &status), status);
}

std::optional<file_identity> identify_standard_stream(standard_stream which) {
  struct stat status {};
  const int fd = which == standard_stream::input    ? STDIN_FILENO
                 : which == standard_stream::output ? STDOUT_FILENO
                                                    : STDERR_FILENO;
  if (fstat(fd, &status) != 0 || S_ISCHR(status.st_mode)) return std::nullopt;
  return identity_of(0, status);
}

name_look look_at_name(const std::string& path) {
  struct stat status {};
  return stat(path.c_str(), &status) == 0 ? look_of(status) : name_look{};
}

std::FILE* open_input_file(const std::string& path) {
  // fopen, not open and fdopen: fdopen asks the system for the
  // descriptor's flags, one call more per input, and a run over many small
  // frames (bench/compare's screen workload) opens one input per frame.
  // Only an input that took the number of a closed standard stream moves.
  stdio_file file(std::fopen(path.c_str(), "rb"));
  if (!file || fileno(file.get()) > STDERR_FILENO) return file.release();
  const int moved = fcntl(fileno(file.get()), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  file.reset();  // gives the standard number back
  return stream_of(moved, "rb").release();
}

output_opening open_output_file(const std::string& path) {
  // Without emptying it: another run may be writing it, and its file must
  // stay as it is until this run knows it is the only writer. Without
  // waiting for a FIFO's reader: the file may be refused first.
  const int flags = O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  output_opening opening;
  int fd = open(path.c_str(), flags);
  if (fd < 0 && errno == ENOENT) {
    // Made here, where the run knows it made it and can take it back. O_EXCL
    // refuses a symbolic link to nothing, whose target fopen would make.
    fd = open(path.c_str(), flags | O_CREAT | O_EXCL, 0666);
    if (fd < 0 && errno == EEXIST) fd = open(path.c_str(), flags | O_CREAT, 0666);
    opening.created = fd >= 0;
  }
  if (fd < 0 && errno == ENXIO) opening.file_or_why_not = output_open_result::awaits_reader;
  stdio_file file = stream_of(fd, "w");
  // Writes wait, as they would have: a terminal or a pipe may be slow.
  if (file && fcntl(fileno(file.get()), F_SETFL, 0) != 0) file.reset();
  if (file) opening.file_or_why_not = std::move(file);
  return opening;
}

output_open_result claim_output_file(const std::string& path, output_opening& opening) {
  const auto* why_not = std::get_if<output_open_result>(&opening.file_or_why_not);
  if (why_not && *why_not == output_open_result::awaits_reader) {
    stdio_file file = stream_of(open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY), "w");
    if (file) opening.file_or_why_not = std::move(file);
  }
  if (!opening.file()) return output_open_result::failed;
  const int fd = fileno(opening.file());
  struct stat status {};
  if (fstat(fd, &status) != 0) return output_open_result::failed;
  if (S_ISREG(status.st_mode)) {
    // flock, not fcntl: an fcntl lock belongs to the process and goes with
    // the first close of any descriptor of the file, the one that empties
    // it below among them; flock's belongs to this open file alone. Where
    // the file system has no locks at all, the run goes on without one.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
      return output_open_result::in_use;
    if (!empty_file(path.c_str(), fd, status)) return output_open_result::failed;
  }
  return output_open_result::opened;
}

std::uint64_t bytes_written_as_text(const char*, std::size_t size) { return size; }

bool truncate_file(std::FILE* file, std::uint64_t size) {
  const off_t at = static_cast<off_t>(size);
  return ftruncate(fileno(file), at) == 0 && fseeko(file, at, SEEK_SET) == 0;
}

std::FILE* open_temporary_file() {
  // std::tmpfile would take /tmp whatever TMPDIR says.
  const char* folder = std::getenv("TMPDIR");
  std::string name = folder && *folder ? folder : "/tmp";
  name += "/framepoke-XXXXXX";
  const int fd = mkstemp(name.data());
  if (fd >= 0) unlink(name.c_str());
  return stream_of(fd, "w+b").release();
}

bool names_own_stream(const std::filesystem::path& link) {
  // /dev/stdout, /dev/fd/N and /proc/self/fd/N all end in a link of
  // Linux's /proc, which leads to the open file, whatever its name now is:
  // a pipe, a deleted file, or a file the caller opened for appending.
  std::error_code ec;
  const std::filesystem::path folder = std::filesystem::canonical(link.has_parent_path() ? link.parent_path() : ".", ec);
  if (ec) return false;
  const auto first = folder.begin();
  return first != folder.end() && std::next(first) != folder.end() &&
         *std::next(first) == "proc";
}

output_kind kind_of_output(const std::filesystem::path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return errno == ENOENT ? output_kind::none : output_kind::other;
  return S_ISREG(status.st_mode) ? output_kind::regular : output_kind::other;
}

bool may_write(const std::filesystem::path& path) {
  // The effective user's permission, the one an open would be given.
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

std::FILE* create_new_file(const std::filesystem::path& path, const std::filesystem::path& like) {
  descriptor fd(open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
  if (fd.get() < 0) return nullptr;
  const auto take_back = [&] {
    const int failure = errno;
    fd.reset(-1);
    unlink(path.c_str());
    errno = failure;
    return nullptr;
  };
  struct stat old {};
  if (stat(like.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    // The owner first: a change of owner clears the set-user-ID bits, which
    // the mode then puts back. Only root may give the file to another user,
    // and a user only to a group of its own; where the system refuses, the
    // new file stays the user's, as a file the user made would.
    const bool owned = fchown(fd.get(), old.st_uid, old.st_gid) == 0 ||
                       fchown(fd.get(), static_cast<uid_t>(-1), old.st_gid) == 0;
    static_cast<void>(owned);
    if (fchmod(fd.get(), old.st_mode & 07777) != 0) return take_back();
  }
  std::FILE* file = fdopen(fd.get(), "w");
  if (!file) return take_back();
  fd.release();
  return file;
}

bool replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool same_entry_name(const std::filesystem::path& a, const std::filesystem::path& b) { return a == b; }
