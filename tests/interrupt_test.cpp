// Interrupted runs: every signal that ends a process and can be caught, at
// known points of a routine and at seeded random moments of a run whose
// later routines take long to write. Whenever the signal lands,
// the output must hold whole routines only, and the process must end by
// that very signal so that shells and build tools see the interruption.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>

#include "interrupts.h"
#include "output_file.h"
#include "run_error.h"
#include "run_support.h"

namespace fs = std::filesystem;

namespace {

const std::vector<std::string> args = {"a.bin", "b.bin", "zeros", "counting", "zeros", "counting"};

// The program's ending signals that the tests send: the real-time ones past
// the first are left out, as qemu-user keeps them for itself and cannot
// deliver them to the program it runs (the list's own test checks them).
std::vector<int> sent_signals() {
  std::vector<int> signals;
  for (int s : ending_signals()) {
#if defined(SIGRTMIN)
    if (s > SIGRTMIN) continue;
#endif
    signals.push_back(s);
  }
  return signals;
}

int wait_for(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

// Each test runs in a fresh folder holding the worked example's a.bin and
// b.bin, and its runs dump no core when SIGQUIT ends them.
class Interrupt : public tool_test {
 protected:
  void SetUp() override {
    tool_test::SetUp();
    const rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
  }
};

TEST_F(Interrupt, EndsTheRunAtOnceWhileItWaitsForInput) {
  // A FIFO nobody opens for writing keeps the run waiting in its opening;
  // one whose writer never writes keeps it waiting in a read. Either way an
  // interrupt must end it at once, with the routine before complete.
  const fs::path& dir = dir_;
  ASSERT_EQ(0, mkfifo((dir / "fifo").c_str(), 0600));
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1}) {
    for (bool silent_writer : {false, true}) {
      SCOPED_TRACE("signal " + std::to_string(signal_number) +
                   (silent_writer ? ", writer that never writes" : ", no writer"));
      fs::remove(dir / "out.asm");
      const int writer = silent_writer ? open((dir / "fifo").c_str(), O_RDWR) : -1;
      const started_run run = start_in(dir, {"a.bin", "b.bin", "fifo"});
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (read_file(dir / "out.asm") != example_a && std::chrono::steady_clock::now() < deadline)
        usleep(2000);
      usleep(50000);  // well into the wait
      const auto sent = std::chrono::steady_clock::now();
      kill(run.pid, signal_number);
      const outcome ended = finish(run);
      const auto took = std::chrono::steady_clock::now() - sent;
      if (writer >= 0) close(writer);
      EXPECT_EQ(signal_number, ended.signal) << "status " << ended.status;
      EXPECT_LT(took, std::chrono::seconds(5));
      EXPECT_EQ(example_a, read_file(dir / "out.asm"));
    }
  }
}

// Where the second routine receives its signal.
enum class moment { before_writing, after_a_part, then_failing, between_routines };

// In a child: writes one routine, then a second one that gets `signal_number`
// at `when`; exits with 0 if it outlives the signal.
pid_t write_with_signal(const fs::path& path, int signal_number, moment when, bool nohup) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  for (int s : ending_signals()) std::signal(s, SIG_DFL);
  if (nohup) std::signal(signal_number, SIG_IGN);
  try {
    output_file output(path.string(), {});
    prepare_output_writes();
    output.append([](text_output& out) { out.write("first:\n    rts\n"); });
    if (when == moment::between_routines) raise(signal_number);
    output.append([&](text_output& out) {
      out.write("second:\n");
      if (when == moment::before_writing) raise(signal_number);
      out.write(std::string(300000, 'x'));  // more than the writer's buffer
      out.flush();
      if (when != moment::before_writing) raise(signal_number);
      out.write(std::string(300000, 'y'));
      if (when == moment::then_failing) throw run_error("stop.");
      out.write("    rts\n");
    });
    output.close();
  } catch (const run_error&) {
    _exit(1);
  }
  _exit(0);
}

// The scoped hold: an interrupt that came while it lives ends the process
// where the hold is released or goes, and outlasts it only when kept; a
// hold not taken lets go of none that the caller took.
TEST(InterruptHold, EndsTheProcessWhereItIsReleasedUnlessKept) {
  enum class ending { released, gone, kept, not_taken };
  struct row {
    const char* what;
    ending how;
    bool signalled;
  };
  const row rows[] = {{"released", ending::released, true},
                      {"gone", ending::gone, true},
                      {"kept", ending::kept, false},
                      {"not taken, under the caller's own hold", ending::not_taken, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const pid_t child = fork();
    ASSERT_NE(-1, child);
    if (child == 0) {
      for (int s : ending_signals()) std::signal(s, SIG_DFL);
      prepare_output_writes();
      if (r.how == ending::not_taken) hold_interrupts();
      {
        interrupt_hold hold(r.how != ending::not_taken);
        raise(SIGTERM);
        if (!interrupt_received()) _exit(3);
        if (r.how == ending::released) {
          hold.release();
          _exit(4);
        }
        if (r.how == ending::kept) hold.keep();
      }
      _exit(interrupt_received() ? 0 : 5);
    }
    const int status = wait_for(child);
    if (r.signalled)
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
    else
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
  }
}

// Its own list, as an oracle: every signal that ends a process by default
// and reports no fault of the program must be taken over, and no other.
TEST(EndingSignals, AreEverySignalThatEndsTheProcessButTheFaults) {
  std::vector<int> must = {SIGINT,  SIGTERM, SIGHUP,    SIGQUIT, SIGALRM, SIGUSR1,
                           SIGUSR2, SIGXCPU, SIGVTALRM, SIGPROF, SIGPIPE};
#ifdef SIGPOLL
  must.push_back(SIGPOLL);
#endif
#ifdef SIGPWR
  must.push_back(SIGPWR);
#endif
#ifdef SIGSTKFLT
  must.push_back(SIGSTKFLT);
#endif
#ifdef SIGLOST
  must.push_back(SIGLOST);
#endif
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) must.push_back(s);
#endif
  const std::vector<int> taken = ending_signals();
  for (int s : must)
    EXPECT_NE(taken.end(), std::find(taken.begin(), taken.end(), s)) << "signal " << s << " missing";
  for (int s : {SIGKILL, SIGSTOP, SIGXFSZ, SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP,
                SIGSYS, SIGCHLD, SIGCONT, SIGWINCH})
    EXPECT_EQ(taken.end(), std::find(taken.begin(), taken.end(), s)) << "signal " << s << " taken";
}

TEST_F(Interrupt, ASignalWhileARoutineIsWrittenLeavesTheRoutinesBefore) {
  const fs::path path = dir_ / "out.asm";
  const std::string first = "first:\n    rts\n";
  for (int signal_number : sent_signals()) {
    for (moment when : {moment::before_writing, moment::after_a_part, moment::then_failing,
                        moment::between_routines}) {
      SCOPED_TRACE("signal " + std::to_string(signal_number) + " at moment " +
                   std::to_string(static_cast<int>(when)));
      const int status = wait_for(write_with_signal(path, signal_number, when, false));
      ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status;
      EXPECT_EQ(signal_number, WTERMSIG(status));
      EXPECT_EQ(first, read_file(path));
    }
  }
  // A signal the starting shell ignores (nohup, a CPU-time limit's signal
  // in a shell that ignores it) stays ignored.
  for (int signal_number : {SIGHUP, SIGXCPU, SIGUSR1}) {
    SCOPED_TRACE("ignored signal " + std::to_string(signal_number));
    const int status = wait_for(write_with_signal(path, signal_number, moment::after_a_part, true));
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ(first + "second:\n" + std::string(300000, 'x') + std::string(300000, 'y') +
                  "    rts\n",
              read_file(path));
  }
}

TEST_F(Interrupt, LeavesOnlyWholeRoutinesAndEndsByTheSignal) {
  const fs::path& dir = dir_;
  // Every byte differs between the two, so each of the three routines
  // between them is many MiB of stores. The frames grow until the whole run
  // takes long enough to be hit at random moments, so that the test stays
  // short in slow builds (sanitizers, emulators) as well.
  std::chrono::steady_clock::duration whole_run{};
  std::string complete;
  for (std::size_t size = std::size_t{256} << 10;; size *= 2) {
    std::string counting(size, '\0');
    for (std::size_t i = 0; i < size; ++i) counting[i] = static_cast<char>(1 + i % 255);
    write_file(dir / "zeros", std::string(size, '\0'));
    write_file(dir / "counting", counting);
    // The quicker of two runs, so that a busy moment of the machine does not
    // stretch the window the signals are sent in past the runs' end.
    whole_run = std::chrono::hours(1);
    for (int i = 0; i < 2; ++i) {
      const auto began = std::chrono::steady_clock::now();
      ASSERT_EQ(0, run_in(dir, args).status);
      whole_run = std::min(whole_run, std::chrono::steady_clock::now() - began);
    }
    complete = read_file(dir / "out.asm");
    if (whole_run >= std::chrono::milliseconds(200) || size >= (std::size_t{1} << 20)) break;
  }
  std::printf("whole run: %lld ms, %zu MiB of routines\n",
              static_cast<long long>(
                  std::chrono::duration_cast<std::chrono::milliseconds>(whole_run).count()),
              complete.size() >> 20);
  ASSERT_GT(complete.size(), std::size_t{10} << 20);

  // Where each routine of the whole output ends.
  std::vector<std::size_t> routine_ends;
  for (std::size_t at = 0; (at = complete.find("    rts\n", at)) != std::string::npos;)
    routine_ends.push_back(at += 8);

  std::mt19937 random(20261222);
  const std::vector<int> signals = sent_signals();
  const int runs = 26;
  int interrupted = 0;
  for (int i = 0; i < runs; ++i) {
    const int signal_number = signals[static_cast<std::size_t>(i) % signals.size()];
    // Anywhere from the start to well into the last routine.
    const auto delay = std::chrono::duration_cast<std::chrono::nanoseconds>(
        whole_run * std::uniform_real_distribution<>(0.0, 0.7)(random));
    SCOPED_TRACE("run " + std::to_string(i) + ": signal " + std::to_string(signal_number) +
                 " after " + std::to_string(delay.count() / 1000000) + " ms");
    // The last run's file must not be taken for this one's: a signal that
    // comes before the run has emptied it would find the old size.
    std::error_code ec;
    fs::remove(dir / "out.asm", ec);
    const started_run run = start_in(dir, args);
    timespec pause{static_cast<time_t>(delay.count() / 1000000000),
                   static_cast<long>(delay.count() % 1000000000)};
    nanosleep(&pause, nullptr);
    const std::uintmax_t size_before = fs::file_size(dir / "out.asm", ec);
    kill(run.pid, signal_number);
    const outcome ended = finish(run);
    const std::string left = read_file(dir / "out.asm");

    // A routine followed by more text was complete before the signal came
    // and must have stayed; the last one the file held may still have been
    // waiting to be counted as done.
    std::size_t kept = 0;
    for (std::size_t end : routine_ends)
      if (!ec && end < size_before) kept = end;
    EXPECT_GE(left.size(), kept) << "cut back too far: " << size_before << " bytes before the signal";

    EXPECT_EQ(0, complete.compare(0, left.size(), left)) << "not a prefix of the whole output";
    const std::string end = "    rts\n";
    EXPECT_TRUE(left.empty() ||
                (left.size() >= end.size() && left.compare(left.size() - end.size(), end.size(), end) == 0))
        << "ends inside a routine, after " << left.size() << " bytes";
    if (ended.signal == 0 && ended.status == 0) {
      // Done before the signal came: a machine faster than the first run.
      EXPECT_EQ(complete.size(), left.size());
      continue;
    }
    ASSERT_EQ(signal_number, ended.signal) << "status " << ended.status;
    ++interrupted;
  }
  // Runs that finished first prove nothing; on a loaded machine a few do.
  EXPECT_GE(interrupted, runs / 2) << "most runs must have been interrupted";
}

}  // namespace
