#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iterator>
#include <system_error>

#include "output_file.h"

namespace fs = std::filesystem;

bool names_own_stream(const fs::path& link) {
  // /dev/stdout, /dev/fd/N and /proc/self/fd/N all end in a link of
  // Linux's /proc, which leads to the open file, whatever its name now is:
  // a pipe, a deleted file, or a file the caller opened for appending.
  std::error_code ec;
  const fs::path folder = fs::canonical(link.has_parent_path() ? link.parent_path() : ".", ec);
  if (ec) return false;
  const auto first = folder.begin();
  return first != folder.end() && std::next(first) != folder.end() &&
         *std::next(first) == "proc";
}

output_kind kind_of_output(const fs::path& path) {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return errno == ENOENT ? output_kind::none : output_kind::other;
  return S_ISREG(status.st_mode) ? output_kind::regular : output_kind::other;
}

bool may_write(const fs::path& path) {
  // The effective user's permission, the one an open would be given.
  return faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

std::FILE* create_new_file(const fs::path& path, const fs::path& like) {
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (fd < 0) return nullptr;
  struct stat old {};
  if (stat(like.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    // The owner first: a change of owner clears the set-user-ID bits, which
    // the mode then puts back. Only root may give the file to another user,
    // and a user only to a group of its own; where the system refuses, the
    // new file stays the user's, as a file the user made would.
    const bool owned = fchown(fd, old.st_uid, old.st_gid) == 0 ||
                       fchown(fd, static_cast<uid_t>(-1), old.st_gid) == 0;
    static_cast<void>(owned);
    if (fchmod(fd, old.st_mode & 07777) != 0) {
      const int failure = errno;
      close(fd);
      unlink(path.c_str());
      errno = failure;
      return nullptr;
    }
  }
  std::FILE* file = fdopen(fd, "w");
  if (!file) {
    const int failure = errno;
    close(fd);
    unlink(path.c_str());
    errno = failure;
  }
  return file;
}

bool replace_file(const fs::path& from, const fs::path& to) {
  return std::rename(from.c_str(), to.c_str()) == 0;
}

bool same_entry_name(const fs::path& a, const fs::path& b) { return a == b; }
