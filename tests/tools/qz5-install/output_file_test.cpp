// The files --trace and --screen write: never a link, a FIFO, a drive's
// image or a file the run works on; a regular file elsewhere is emptied;
// write errors are kept.
#include "output_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "options.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

using launcher::OptionsError;
using launcher::OutputFile;
using launcher::OutputFileStream;

namespace {

// Gives the run one drive of each kind, folders for A and C and an image file for D, because a
// file is matched against them differently: by lying inside a folder, or by being the image
// itself.
class OutputFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(dir / "c" / "QZ5");
    fs::create_directories(dir / "disk1");
    qz5test::write_file(dir / "hd.img", std::string(1024, 'h'));
    drives = {{'A', {dir / "disk1"}}, {'C', {dir / "c"}}, {'D', {dir / "hd.img"}}};
  }
  // The refusal's text, or "" when the file was taken.
  std::string refusal(const fs::path& file) {
    try {
      // The constructor does the checking, so making the object and dropping it is the whole
      // probe.
      const OutputFile taken(file, "--trace", drives);
      return "";
    } catch (const OptionsError& error) {
      return error.what();
    }
  }
  qz5test::TempDir dir;
  launcher::Drives drives;
};

TEST_F(OutputFileTest, RefusesWhatTheRunWorksOnAndWhatIsNoPlainFile) {
  // The link's target does not exist, so following the link would create it; the check after the
  // loop looks for that.
  fs::create_symlink(dir / "elsewhere.txt", dir / "link.txt");
  // A plain open of a FIFO for writing waits for a reader, and none comes here, so a refusal that
  // came too late would hang the test.
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
  // Another name for the same file: comparing paths would not find it, only comparing the files'
  // identity does. The linked folder below does the same for drive C.
  fs::create_hard_link(dir / "hd.img", dir / "also-hd.img");
  fs::create_symlink(dir / "c", dir / "c-link");
  const struct {
    const char* what;
    fs::path file;
    std::string refused;
  } cases[] = {
      {"a link", dir / "link.txt", "is a symbolic link, which is not followed"},
      {"a FIFO", dir / "fifo", "is not a regular file"},
      {"a folder", dir / "c", "lies in the folder"},
      {"a drive's image", dir / "hd.img", "is the image of drive D:, which the run works on"},
      {"a hard link to it", dir / "also-hd.img", "is the image of drive D:"},
      {"a file in a drive's folder", dir / "c" / "QZ5" / "TRACE.TXT",
       "lies in the folder " + (dir / "c").string() + " of drive C:, which the run works on"},
      {"the same by a linked folder", dir / "c-link" / "T.TXT", "of drive C:"},
      {"a diskette's file", dir / "disk1" / "T.TXT", "of drive A:"},
  };
  for (const auto& c : cases) {
    const std::string text = refusal(c.file);
    // A match at position 0 means the text starts with the option and the path as the user gave
    // it, not the resolved one.
    EXPECT_EQ(text.rfind("--trace " + c.file.string() + ": ", 0), 0u) << c.what << ": " << text;
    EXPECT_NE(text.find(c.refused), std::string::npos) << c.what << ": " << text;
  }
  EXPECT_FALSE(fs::exists(dir / "elsewhere.txt"));
  EXPECT_FALSE(fs::exists(dir / "c" / "QZ5" / "TRACE.TXT"));
  // An unchanged size shows that the refusal came before the image could be emptied.
  EXPECT_EQ(fs::file_size(dir / "hd.img"), 1024u);
}

TEST_F(OutputFileTest, EmptiesAPlainFileAndWritesIt) {
  qz5test::write_file(dir / "trace.txt", std::string("an earlier run's"));
  {
    const OutputFile file(dir / "trace.txt", "--trace", drives);
    OutputFileStream out(file);
    out << "one line\n";
    out.flush();
    EXPECT_FALSE(out.error().has_value());
  }
  const std::vector<uint8_t> bytes = qz5test::read_file(dir / "trace.txt");
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "one line\n");
}

// A file-size limit: the write fails, and the stream keeps why.
TEST_F(OutputFileTest, KeepsTheFirstWriteError) {
  const OutputFile file(dir / "trace.txt", "--trace", drives);
  OutputFileStream out(file);
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  // By default SIGXFSZ ends the process; ignored, the write fails with an error the stream can
  // keep.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered, so that it can be raised again without privileges.
  const rlimit small{100, before.rlim_max};
  setrlimit(RLIMIT_FSIZE, &small);
  out << std::string(1000, 'x');
  out.flush();
  // Limit and handler are put back before the assertions, since a failing ASSERT leaves the
  // function at once and later tests would run under the limit.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, old_handler);
  ASSERT_TRUE(out.error().has_value());
  EXPECT_EQ(*out.error(), "File too large");
}

}  // namespace
