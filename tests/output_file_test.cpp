#include "output_file.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "run_error.h"

namespace fs = std::filesystem;

namespace {

class OutputFile : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("framepoke-output-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string at(const std::string& name) const { return (dir_ / name).string(); }
  void put(const std::string& name, const std::string& text) const {
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  std::string contents(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::string refusal(const std::string& path) const {
    try {
      output_file output(path, {at("a"), at("b")});
    } catch (const run_error& e) {
      return e.what();
    }
    return "";
  }

  fs::path dir_;
};

TEST_F(OutputFile, CreatesOrEmptiesTheFile) {
  { output_file fresh(at("new.asm"), {}); }
  EXPECT_TRUE(fs::exists(dir_ / "new.asm"));
  put("old.asm", "old routines\n");
  { output_file emptied(at("old.asm"), {}); }
  EXPECT_EQ("", contents("old.asm"));
}

TEST_F(OutputFile, AnOutputThatIsAnInputIsRefusedAndLeftAsItWas) {
  put("a", "frame a");
  put("b", "frame b");
  fs::create_directories(dir_ / "d");
  // Named as an input that exists: refused before it is emptied.
  EXPECT_EQ("\nError: output file \"" + at("a") + "\" is also an input file.\n", refusal(at("a")));
  EXPECT_EQ("frame a", contents("a"));
  EXPECT_EQ("\nError: output file \"" + (dir_ / "d/../b").string() +
                "\" is also an input file.\n",
            refusal((dir_ / "d/../b").string()));
  EXPECT_EQ("frame b", contents("b"));
  // Named as an input that does not exist yet: the file made for it is
  // removed again.
  fs::remove(dir_ / "b");
  EXPECT_EQ("\nError: output file \"" + (dir_ / "d//..//b").string() +
                "\" is also an input file.\n",
            refusal((dir_ / "d//..//b").string()));
  EXPECT_FALSE(fs::exists(dir_ / "b"));
  EXPECT_EQ("", refusal(at("c")));
}

TEST_F(OutputFile, ARoutineIsAppendedWholeOrNotAtAll) {
  output_file output(at("out.asm"), {});
  output.append([](text_output& out) { out.write("first:\n    rts\n"); });
  output.append([](text_output& out) { out.write("second:\n    rts\n"); });
  const std::string two = "first:\n    rts\nsecond:\n    rts\n";
  EXPECT_EQ(two, contents("out.asm"));

  // A routine that fails after much of it reached the file is taken back out.
  EXPECT_THROW(output.append([](text_output& out) {
                 out.write(std::string(1 << 20, 'x'));
                 out.flush();
                 throw run_error("\nError: stop.\n");
               }),
               run_error);
  EXPECT_EQ(two, contents("out.asm"));
  EXPECT_THROW(output.append([](text_output& out) {
                 out.write("third:\n");
                 throw std::bad_alloc();
               }),
               std::bad_alloc);
  EXPECT_EQ(two, contents("out.asm"));
}

TEST_F(OutputFile, AnOutputThatCannotBeOpenedForAppending) {
  output_file output(at("out.asm"), {});
  fs::remove(dir_ / "out.asm");
  fs::create_directories(dir_ / "out.asm");
  try {
    output.append([](text_output& out) { out.write("x"); });
    FAIL() << "no error";
  } catch (const run_error& e) {
    EXPECT_EQ(quoted_message("couldn't write file", at("out.asm")), e.what());
  }
}

}  // namespace
