// Whether the tests run in CI, where whatever a test needs from outside the
// project (a tool, a locale, a folder that keeps sparse files) must be there.
#ifndef FRAMEPOKE_TESTS_CI_H_
#define FRAMEPOKE_TESTS_CI_H_

#include <cstdlib>
#include <string_view>

#include <gtest/gtest.h>

/// True when the environment says CI=true.
inline bool in_ci() {
  const char* ci = std::getenv("CI");
  return ci && std::string_view(ci) == "true";
}

/// Ends the running test for want of something from outside: skipped,
/// saying `why`, or failed under CI=true, so that CI cannot pass on a test
/// that did not run. Use in the test's own body (it returns from it).
#define SKIP_OR_FAIL_IN_CI(why)   \
  do {                            \
    if (in_ci()) FAIL() << (why); \
    GTEST_SKIP() << (why);        \
  } while (false)

#endif  // FRAMEPOKE_TESTS_CI_H_
