// Files written whole or not at all, and numbered names that never overwrite.
#include "platform/filewrite.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace woof {
namespace {

namespace fs = std::filesystem;

class FileWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/woof_write_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { fs::remove_all(dir); }
  static std::string Read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  size_t Entries() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
  }
  fs::path dir;
};

TEST_F(FileWriteTest, AWholeFileReplacesTheOldOneAndLeavesNoTemporary) {
  const std::string path = (dir / "out.csv").string();
  ASSERT_FALSE(WriteWholeFile(path, "old").has_value());
  ASSERT_FALSE(WriteWholeFile(path, std::string(100000, 'x')).has_value());
  EXPECT_EQ(Read(path), std::string(100000, 'x'));
  EXPECT_EQ(Entries(), 1u);
}

TEST_F(FileWriteTest, AFailureSaysWhereAndWhyAndLeavesTheOldFile) {
  const std::string path = (dir / "out.csv").string();
  ASSERT_FALSE(WriteWholeFile(path, "old").has_value());
  // A directory in the way of the rename: the new file cannot take the name.
  fs::create_directory(dir / "taken");
  const auto failure = WriteWholeFile((dir / "taken").string(), "new");
  ASSERT_TRUE(failure.has_value());
  EXPECT_NE(failure->find((dir / "taken").string()), std::string::npos) << *failure;
  EXPECT_NE(failure->find("Is a directory"), std::string::npos) << *failure;
  const auto missing = WriteWholeFile((dir / "no" / "out.csv").string(), "new");
  ASSERT_TRUE(missing.has_value());
  EXPECT_NE(missing->find("No such file or directory"), std::string::npos) << *missing;
  EXPECT_EQ(Read(path), "old");
  EXPECT_EQ(Entries(), 2u);  // out.csv and the directory
}

TEST_F(FileWriteTest, NumberedFilesTakeTheFirstNumberFreeForAllOfThem) {
  const std::string base = (dir / "g").string();
  std::string stem;
  ASSERT_FALSE(WriteNewFiles(base, {{".svg", "1s"}, {".csv", "1c"}}, &stem).has_value());
  EXPECT_EQ(stem, base);
  std::ofstream(dir / "g-2.csv") << "mine";  // the next number is half taken
  ASSERT_FALSE(WriteNewFiles(base, {{".svg", "3s"}, {".csv", "3c"}}, &stem).has_value());
  EXPECT_EQ(stem, base + "-3");
  EXPECT_EQ(Read(dir / "g.svg"), "1s");
  EXPECT_EQ(Read(dir / "g-2.csv"), "mine");
  EXPECT_FALSE(fs::exists(dir / "g-2.svg"));
  EXPECT_EQ(Read(dir / "g-3.svg"), "3s");
  EXPECT_EQ(Read(dir / "g-3.csv"), "3c");
  EXPECT_EQ(Entries(), 5u);
}

}  // namespace
}  // namespace woof
