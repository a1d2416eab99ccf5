// qz5-install's closing message when the installer ends without a setup
// program: the chaining clears the screen at once, so the message names
// what the installer showed last, the cause when the destination could not
// be made.
#include <gtest/gtest.h>

#include "image_support.h"

namespace qz5test {
namespace {

namespace fs = std::filesystem;

TEST(ClosingMessage, NamesTheInstallersLastMessageForEachDestinationThatCannotBeMade) {
  const std::string no_setup =
      "qz5-install: installed no files; no setup program: the destination holds neither "
      "SETUPQZ.COM nor SETUPQZ.EXE";
  TempDir dir;
  const struct {
    const char* why;
    std::string destination;
  } cases[] = {
      {"a missing parent", "C:\\NO\\SUCH"},
      {"a name longer than 8 characters", "C:\\TOOLONGNAME"},
      {"a host path", (dir / "host").string()},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir / "a");
    fs::remove_all(dir / "c");
    fs::create_directories(dir / "a");
    fs::create_directories(dir / "c");
    write_file(dir / "a" / "README.TXT", "first\r\n");
    const ToolRun run = run_install({"--diskette", "A=" + (dir / "a").string(), "--drive",
                                     "C=" + (dir / "c").string(), "--keys", "<Enter><Enter>",
                                     c.destination});
    EXPECT_EQ(run.status, 255) << c.why;
    EXPECT_EQ(run.err,
              no_setup + " (the installer's last message was \"Unable to Create Directory!\")\n")
        << c.why;
    EXPECT_TRUE(fs::is_empty(dir / "c")) << c.why;
    EXPECT_FALSE(fs::exists(dir / "host")) << c.why;
  }
}

// A packed file's bytes: the header with its stored name, then a stream
// that expands to something; what it expands to does not matter here.
Bytes packed(const std::string& stored_name) {
  Bytes bytes = {0x34, 0x12};
  for (size_t i = 0; i < 17; ++i) bytes.push_back(i < stored_name.size() ? stored_name[i] : 0);
  for (uint8_t field : {12, 0, 0, 6, 15, 89}) bytes.push_back(field);
  bytes.insert(bytes.end(), 40, 0xFF);
  return bytes;
}

// Without a setup program the closing message says what the run installed
// and where, before the reason; a file named as not installed is not
// counted, and a file installed twice (one folder as both diskettes)
// counts once.
TEST(ClosingMessage, SaysHowManyFilesWereInstalledAndWhere) {
  TempDir dir;
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "c" / "QZ5");
  write_file(dir / "a" / "README.TXT", "first\r\n");
  write_file(dir / "a" / "NOTES.TXT", "second\r\n");
  write_file(dir / "a" / "BAD.BIN", packed("KEPT.TXT"));
  write_file(dir / "c" / "QZ5" / "KEPT.TXT", "read-only");
  fs::permissions(dir / "c" / "QZ5" / "KEPT.TXT", fs::perms::owner_read | fs::perms::group_read);
  const ToolRun run = run_install({"--diskette", "A=" + (dir / "a").string(), "--drive",
                                   "C=" + (dir / "c").string(), "--keys",
                                   "<Enter><Enter>x<Enter>x<Enter>"});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err.rfind("qz5-install: installed 2 files into C:\\QZ5 (" +
                              (dir / "c" / "QZ5").string() + "); no setup program: ",
                          0),
            0u)
      << run.err;
}

// A destination on a drive that was not given: the closing message names
// the drive and the option that gives it.
TEST(ClosingMessage, NamesADestinationsDriveThatIsNotSetUp) {
  TempDir dir;
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "c");
  write_file(dir / "a" / "README.TXT", "first\r\n");
  const ToolRun run =
      run_install({"--diskette", "A=" + (dir / "a").string(), "--drive", "C=" + (dir / "c").string(),
                   "--keys", "<Enter><Enter>", "D:\\APPS"});
  EXPECT_EQ(run.status, 255);
  EXPECT_EQ(run.err,
            "qz5-install: installed no files; no setup program: the destination D:\\APPS is on "
            "drive D:, which is not set up (give it a folder or an image with --drive D=DIR) (the "
            "installer's last message was \"Unable to Create Directory!\")\n");
  EXPECT_TRUE(fs::is_empty(dir / "c"));
}

}  // namespace
}  // namespace qz5test
