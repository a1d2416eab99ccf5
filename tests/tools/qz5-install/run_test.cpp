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
      "qz5-install: no setup program: the destination holds neither SETUPQZ.COM nor SETUPQZ.EXE";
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

}  // namespace
}  // namespace qz5test
