#include "platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>

std::filesystem::path native_path(const std::string& path) { return path; }

int file_descriptor(std::FILE* file) { return fileno(file); }

std::optional<std::uint64_t> regular_file_size(int descriptor) {
  struct stat status {};
  if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return static_cast<std::uint64_t>(status.st_size);
}

bool truncate_file(int descriptor, std::uint64_t size) {
  return ftruncate(descriptor, static_cast<off_t>(size)) == 0;
}

namespace {

// What the handler needs, written before `armed` is set and read only while
// it is. A lock-free atomic is safe to read in a signal handler; the plain
// size is published by the signal fence in front of the store to `armed`.
std::atomic<int> rollback_descriptor{-1};
off_t rollback_size = 0;
volatile std::sig_atomic_t armed = 0;
bool installed = false;

constexpr int interrupts[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void on_interrupt(int signal_number) {
  // Only async-signal-safe calls: ftruncate, signal and raise.
  if (armed) {
    const int descriptor = rollback_descriptor.load();
    if (descriptor >= 0) (void)ftruncate(descriptor, rollback_size);
  }
  std::signal(signal_number, SIG_DFL);
  std::raise(signal_number);
}

void install_handlers() {
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  // While one interrupt is being handled the others wait, so the file is
  // cut back once and the process ends by the first signal.
  for (int s : interrupts) sigaddset(&action.sa_mask, s);
  for (int s : interrupts) {
    struct sigaction previous {};
    // A signal the invoking shell ignores (nohup, a background job) stays
    // ignored, as it would without a handler.
    if (sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(s, &action, nullptr);
  }
  installed = true;
}

}  // namespace

void start_interrupt_rollback(int descriptor, std::uint64_t size) {
  if (!installed) install_handlers();
  armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  rollback_size = static_cast<off_t>(size);
  rollback_descriptor.store(descriptor);
  std::atomic_signal_fence(std::memory_order_seq_cst);
  armed = 1;
}

void stop_interrupt_rollback() {
  armed = 0;
  std::atomic_signal_fence(std::memory_order_seq_cst);
  rollback_descriptor.store(-1);
}
