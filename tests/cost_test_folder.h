// A folder of a test's own for framepoke-cost's unit tests.
#ifndef FRAMEPOKE_TESTS_COST_TEST_FOLDER_H_
#define FRAMEPOKE_TESTS_COST_TEST_FOLDER_H_

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

/// A fresh folder below the temporary folder, made with mkdtemp so that two
/// runs of the suite at once never share one, and removed with all it holds
/// when it goes.
class test_folder {
 public:
  test_folder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "framepoke-cost-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp " + pattern + " failed");
    path_ = pattern;
  }
  ~test_folder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  test_folder(const test_folder&) = delete;
  test_folder& operator=(const test_folder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

#endif  // FRAMEPOKE_TESTS_COST_TEST_FOLDER_H_
