// Opening data and output files without being stalled by what stands at their names: a FIFO, a
// device, a directory or a symbolic link is refused at once with a reason, and a regular file
// opens as a plain blocking descriptor. The console font reader and the PNG writer go through it.
#include "platform/regularfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "platform/fifo_fixture.h"
#include "platform/filewrite.h"
#include "platform/png.h"
#include "platform/raster.h"

namespace woof {
namespace {

namespace fs = std::filesystem;

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(OpenRegularFile, RefusesWhatIsNotARegularFile) {
  FifoDir d;
  const std::string fifo = d.Fifo("GXPRINT.GXL");
  const std::string file = (d.Dir() / "DEMO.DBF").string();
  WriteFile(file, "data");
  const std::string dangling = (d.Dir() / "woofcalc.ses.lock").string();
  const std::string target = (d.Dir() / "elsewhere").string();
  fs::create_symlink(target, dangling);
  const std::string toFile = (d.Dir() / "link").string();
  fs::create_symlink(file, toFile);

  struct Case {
    const char* what;
    std::string path;
    int flags;
    int err;
  } cases[] = {
      {"regular file", file, O_RDONLY, 0},
      {"regular file, read-write", file, O_RDWR, 0},
      {"FIFO, reading", fifo, O_RDONLY, kNotRegularFile},
      {"FIFO, writing (no reader)", fifo, O_WRONLY, kNotRegularFile},
      {"FIFO, creating", fifo, O_WRONLY | O_CREAT | O_TRUNC, kNotRegularFile},
      {"FIFO, read-write", fifo, O_RDWR | O_CREAT | O_NOFOLLOW, kNotRegularFile},
      {"character device", "/dev/null", O_RDONLY, kNotRegularFile},
      {"character device, writing", "/dev/null", O_WRONLY | O_TRUNC, kNotRegularFile},
      {"directory", d.Dir().string(), O_RDONLY, EISDIR},
      {"dangling link, not followed", dangling, O_RDWR | O_CREAT | O_NOFOLLOW, ELOOP},
      {"link to a file, not followed", toFile, O_RDONLY | O_NOFOLLOW, ELOOP},
      {"link to a file, followed", toFile, O_RDONLY, 0},
      {"missing", (d.Dir() / "missing").string(), O_RDONLY, ENOENT},
  };
  for (const Case& c : cases) {
    int fd = 12345;
    EXPECT_EQ(OpenRegularFile(c.path, c.flags, fd), c.err) << c.what;
    if (c.err != 0) {
      EXPECT_EQ(fd, -1) << c.what;
      continue;
    }
    ASSERT_GE(fd, 0) << c.what;
    const int status = fcntl(fd, F_GETFL);
    EXPECT_EQ(status & O_NONBLOCK, 0) << c.what << ": left non-blocking";
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << c.what;
    char buf[8];
    EXPECT_EQ(read(fd, buf, sizeof buf), 4) << c.what;
    close(fd);
  }
  EXPECT_FALSE(fs::exists(fs::symlink_status(target))) << "the dangling link's target was created";
  EXPECT_TRUE(FifoDir::IsFifo(fifo));
}

TEST(OpenRegularFile, TruncatesOnlyARegularFileAndCreatesWithTheMode) {
  FifoDir d;
  const std::string file = (d.Dir() / "out.png").string();
  WriteFile(file, "old contents");
  int fd = -1;
  ASSERT_EQ(OpenRegularFile(file, O_WRONLY | O_TRUNC, fd), 0);
  close(fd);
  EXPECT_EQ(fs::file_size(file), 0u);

  const std::string created = (d.Dir() / "new").string();
  ASSERT_EQ(OpenRegularFile(created, O_WRONLY | O_CREAT | O_EXCL, fd, 0600), 0);
  close(fd);
  EXPECT_EQ(fs::status(created).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(OpenRegularFile(created, O_WRONLY | O_CREAT | O_EXCL, fd), EEXIST);
}

TEST(ReadRegularFile, ReadsWholeFilesAndRefusesTheRest) {
  FifoDir d;
  const std::string file = (d.Dir() / "GXPRINT.GXL").string();
  const std::string big(200000, 'x');  // several reads
  WriteFile(file, big);
  std::string text = "stale";
  EXPECT_EQ(ReadRegularFile(file, text, big.size()), 0);
  EXPECT_EQ(text, big);
  EXPECT_EQ(ReadRegularFile(file, text, big.size() - 1), EFBIG);
  EXPECT_TRUE(text.empty());

  text = "stale";
  EXPECT_EQ(ReadRegularFile(d.Fifo("DEMO.DBF"), text, 100), kNotRegularFile);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(ReadRegularFile(d.Dir().string(), text, 100), EISDIR);
}

TEST(OpenErrorText, NamesTheReason) {
  EXPECT_EQ(OpenErrorText(kNotRegularFile), "it is not a regular file");
  EXPECT_EQ(OpenErrorText(ELOOP), "it is a symbolic link");
  EXPECT_EQ(OpenErrorText(ENOENT), "No such file or directory");
}

TEST(OpenRegularFile, TheFontReaderRefusesAFifo) {
  FifoDir d;
  const std::string font = d.Fifo("Lat15-VGA16.psf.gz");
  GlyphTable t{};
  std::string why;
  EXPECT_FALSE(LoadConsoleFont(font, &t, &why));
  EXPECT_EQ(why, "cannot open " + font + ": it is not a regular file");
}

TEST(CheckReplaceable, OnlyARegularFileOrNothingMayBeRenamedOver) {
  FifoDir d;
  const std::string file = (d.Dir() / "plot.svg").string();
  WriteFile(file, "old");
  const std::string link = (d.Dir() / "link.svg").string();
  fs::create_symlink(file, link);
  EXPECT_EQ(CheckReplaceable(file), 0);
  EXPECT_EQ(CheckReplaceable(link), 0);
  EXPECT_EQ(CheckReplaceable((d.Dir() / "new.svg").string()), 0);
  EXPECT_EQ(CheckReplaceable(d.Fifo("fifo.svg")), kNotRegularFile);
  EXPECT_EQ(CheckReplaceable("/dev/null"), kNotRegularFile);
  EXPECT_EQ(CheckReplaceable(d.Dir().string()), EISDIR);

  // The whole-file writer leaves a FIFO of the name as it is, and says why.
  const std::string fifo = (d.Dir() / "fifo.svg").string();
  const auto failure = WriteWholeFile(fifo, "<svg/>");
  ASSERT_TRUE(failure);
  EXPECT_EQ(*failure, "cannot write " + fifo + ": it is not a regular file");
  EXPECT_TRUE(FifoDir::IsFifo(fifo));
  EXPECT_EQ(WriteWholeFile(file, "new"), std::nullopt);
}

}  // namespace
}  // namespace woof
