// Changes to a driver database from two programs at once, and through a symbolic link.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "db/dbedit.h"
#include "db_fixture.h"

namespace woof {
namespace {

uint32_t Le(const std::string& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

// The records of a database's bytes, each with its deletion flag first.
std::vector<std::string> Records(const std::string& b) {
  std::vector<std::string> out;
  const size_t header = Le(b, 8, 2), length = Le(b, 10, 2);
  for (uint32_t i = 0; i < Le(b, 4, 4); ++i) out.push_back(b.substr(header + i * length, length));
  return out;
}

DriverValues Named(const std::string& model) {
  DriverValues v;
  v.manuf = "Race";
  v.model = model;
  v.figures[kFs] = 40;
  return v;
}

bool Append(const std::string& path, const std::string& model) {
  return ChangeDatabase(path,
                        [&](std::string& bytes, std::string& error) {
                          return AppendDrivers(bytes, {Named(model)}, Date{2024, 3, 5}, error);
                        })
      .ok;
}

bool Delete(const std::string& path, uint32_t rec) {
  return ChangeDatabase(path,
                        [&](std::string& bytes, std::string& error) {
                          return MarkDeleted(bytes, rec, Date{2024, 3, 5}, error);
                        })
      .ok;
}

class DbEditTest : public DbTest {};

// Two processes are let go at the same moment (both wait on one pipe that the parent closes),
// each makes one change; both must be in the file afterwards.
TEST_F(DbEditTest, TwoProgramsChangingOneDatabaseAtOnceLoseNothing) {
  const std::string path = Path("SHARED.DBF");
  WriteBytes(path, EmptyDriverDatabase(Date{2020, 1, 1}));
  const auto together = [](const std::vector<std::function<bool()>>& changes) {
    int go[2];
    EXPECT_EQ(pipe(go), 0);
    std::vector<pid_t> children;
    for (const auto& change : changes) {
      const pid_t pid = fork();
      if (pid == 0) {
        close(go[1]);
        char c;
        [[maybe_unused]] const ssize_t n = read(go[0], &c, 1);
        _exit(change() ? 0 : 1);
      }
      children.push_back(pid);
    }
    close(go[0]);
    close(go[1]);
    int succeeded = 0;
    for (pid_t pid : children) {
      int status = 0;
      waitpid(pid, &status, 0);
      succeeded += WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    return succeeded;
  };
  constexpr int kRounds = 30;
  for (int r = 0; r < kRounds; ++r) {
    const std::string a = "A" + std::to_string(r), b = "B" + std::to_string(r);
    ASSERT_EQ(together({[&] { return Append(path, a); }, [&] { return Append(path, b); }}), 2);
  }
  std::vector<std::string> records = Records(ReadBytes(path));
  ASSERT_EQ(records.size(), 2u * kRounds) << "Ins and Ins at once: a record was lost";
  for (int r = 0; r < kRounds; ++r) {
    const std::string victim = "V" + std::to_string(r);
    ASSERT_TRUE(Append(path, victim));
    const uint32_t rec = static_cast<uint32_t>(Records(ReadBytes(path)).size());
    const std::string added = "N" + std::to_string(r);
    ASSERT_EQ(together({[&] { return Delete(path, rec); }, [&] { return Append(path, added); }}),
              2);
    records = Records(ReadBytes(path));
    ASSERT_GE(records.size(), rec + 1u) << "Del and Ins at once: the new record was lost";
    EXPECT_EQ(records[rec - 1][0], '*') << "Del and Ins at once: the deletion was lost";
    EXPECT_NE(records[rec - 1].find(victim + " "), std::string::npos);
    EXPECT_NE(records[rec].find(added + " "), std::string::npos);
  }
}

TEST_F(DbEditTest, AChangeIsWrittenThroughALinkAndKeepsTheFilesMode) {
  fs::create_directory(dir / "drivers");
  const std::string target = Path("drivers/MINE.DBF");
  WriteBytes(target, EmptyDriverDatabase(Date{2020, 1, 1}));
  ASSERT_EQ(chmod(target.c_str(), 0640), 0);
  fs::create_symlink("drivers/MINE.DBF", dir / "DEMO.DBF");
  const ChangeOutcome out = ChangeDatabase(Path("DEMO.DBF"), [](std::string& b, std::string& e) {
    return AppendDrivers(b, {Named("Through")}, Date{2024, 3, 5}, e);
  });
  ASSERT_TRUE(out.ok) << out.error;
  EXPECT_EQ(out.path, Path("DEMO.DBF"));
  EXPECT_TRUE(fs::is_symlink(dir / "DEMO.DBF"));
  const std::vector<std::string> records = Records(ReadBytes(target));
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].find("Through"), std::string::npos);
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "drivers"), fs::directory_iterator()), 1)
      << "no temporary is left beside the target";
}

}  // namespace
}  // namespace woof
