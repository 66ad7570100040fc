#include "platform.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

std::filesystem::path native_path(const std::string& path) { return path; }

int file_descriptor(std::FILE* file) { return fileno(file); }

std::optional<std::uint64_t> regular_file_size(int descriptor) {
  struct stat status {};
  if (descriptor < 0 || fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
    return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

std::FILE* create_text_file(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (!file || fileno(file) > STDERR_FILENO) return file;
  // A standard stream was closed and the file took its number: stdio would
  // write console text into it. It moves to a number of its own.
  const int moved = fcntl(fileno(file), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  std::FILE* reopened = moved >= 0 ? fdopen(moved, "w") : nullptr;
  if (!reopened && moved >= 0) close(moved);
  std::fclose(file);
  return reopened;
}

bool truncate_file(std::FILE* file, std::uint64_t size) {
  const off_t at = static_cast<off_t>(size);
  return ftruncate(fileno(file), at) == 0 && fseeko(file, at, SEEK_SET) == 0;
}

bool is_standard_output(const std::filesystem::path& path) {
  struct stat console {}, named {};
  if (fstat(STDOUT_FILENO, &console) != 0 || stat(path.c_str(), &named) != 0) return false;
  return !S_ISCHR(console.st_mode) && console.st_dev == named.st_dev &&
         console.st_ino == named.st_ino;
}

namespace {

// The handler only reads and writes these lock-free atomics, which is safe
// in a signal handler; the file itself is left to the writer.
static_assert(std::atomic<int>::is_always_lock_free);
std::atomic<int> held{0};
std::atomic<int> received{0};  // the first signal while held, or 0

constexpr int interrupts[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void on_interrupt(int signal_number) {
  if (held.load()) {
    int none = 0;
    received.compare_exchange_strong(none, signal_number);
    return;
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

[[noreturn]] void end_by(int signal_number) {
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
  // raise returns only while the signal is blocked, and it was not when it
  // arrived; should it be, the run still ends, with the shell's status.
  _exit(128 + signal_number);
}

}  // namespace

void prepare_output_writes() {
  // Past a file-size limit a write then fails with EFBIG and is reported
  // like a full disk, instead of SIGXFSZ ending the run inside a routine.
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  // While one interrupt is being handled the others wait.
  for (int s : interrupts) sigaddset(&action.sa_mask, s);
  action.sa_flags = SA_RESTART;
  for (int s : interrupts) {
    struct sigaction previous {};
    // A signal the invoking shell ignores (nohup, a background job) stays
    // ignored, as it would without a handler.
    if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
}

void hold_interrupts() { held.store(1); }

bool interrupt_received() { return received.load() != 0; }

void release_interrupts() {
  held.store(0);
  // A signal from here on finds nothing held and ends the process itself.
  if (const int signal_number = received.exchange(0)) end_by(signal_number);
}
