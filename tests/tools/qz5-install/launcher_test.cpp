// qz5-install with images in drive A:: an installation that ends in the
// setup program leaves no read-out behind, and a damaged image is named
// before the installer starts.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "image_support.h"
#include "waiting_installer.h"

namespace qz5test {
namespace {

namespace fs = std::filesystem;

Bytes text(const std::string& s) {
  return {s.begin(), s.end()};
}

const When JUNE_1989{1989, 6, 15, 14, 30, 46};

TEST(Launcher, InstallsFromImagesAndLeavesNothingBehindWhenTheSetupProgramTakesOver) {
  PrivateTemp temp;
  TempDir dir;
  make_image(dir / "one.img", 360, {{"README.TXT", text("first\r\n"), JUNE_1989, "+r"}});
  make_image(dir / "two.img", 1440,
             {{"SETUPQZ.COM", text("#!/bin/sh\necho \"setup $*\"\n"), JUNE_1989, ""}});
  fs::create_directory(dir / "c");
  const ToolRun run = run_install(
      {"--diskette", "A=" + (dir / "one.img").string() + "," + (dir / "two.img").string(),
       "--drive", "C=" + (dir / "c").string(), "--keys", "<Enter><Enter>xx"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "setup /noe\n");
  EXPECT_EQ(read_file(dir / "c" / "QZ5" / "README.TXT"), text("first\r\n"));
  EXPECT_EQ(file_time(dir / "c" / "QZ5" / "README.TXT"), JUNE_1989);
  EXPECT_EQ(temp.left_behind(), 0u);  // exec runs no destructors
}

TEST(Launcher, ADamagedImageIsNamedBeforeTheInstallerStarts) {
  PrivateTemp temp;
  TempDir dir;
  make_image(dir / "one.img", 720, {{"README.TXT", text("first"), JUNE_1989, ""}});
  const Bytes whole = read_file(dir / "one.img");
  write_file(dir / "cut.img", Bytes(whole.begin(), whole.begin() + 200000));
  fs::create_directory(dir / "c");
  const ToolRun run = run_install(
      {"--diskette", "A=" + (dir / "one.img").string() + "," + (dir / "cut.img").string(),
       "--drive", "C=" + (dir / "c").string(), "--keys", "x"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "qz5-install: " + (dir / "cut.img").string() +
                         ": truncated: 200000 bytes of the 737280 its boot sector gives\n");
  EXPECT_TRUE(fs::is_empty(dir / "c"));
  EXPECT_EQ(temp.left_behind(), 0u);
}

// A signal, or Ctrl-C typed, ends the installer the signal's way and leaves
// nothing of the diskette images in the temporary directory: their files
// live in memory.
TEST(Launcher, EndingSignalsLeaveNothingOfTheImagesBehind) {
  TempDir dir;
  make_image(dir / "one.img", 360, {{"README.TXT", text("first\r\n"), JUNE_1989, ""}});
  make_image(dir / "two.img", 360, {{"OTHER.TXT", text("second"), JUNE_1989, ""}});
  fs::create_directory(dir / "c");
  struct Case {
    const char* what;
    int signal;
    bool typed;
  } cases[] = {{"SIGTERM", SIGTERM, false}, {"SIGINT", SIGINT, false}, {"SIGHUP", SIGHUP, false},
               {"SIGQUIT", SIGQUIT, false}, {"Ctrl-C", SIGINT, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PrivateTemp temp;
    WaitingInstaller installer({"--diskette",
                                "A=" + (dir / "one.img").string() + "," + (dir / "two.img").string(),
                                "--drive", "C=" + (dir / "c").string()});
    ASSERT_GT(installer.pid(), 0);
    ASSERT_TRUE(installer.shows("Source"));
    if (c.typed) {
      installer.type("\x03");
    } else {
      kill(installer.pid(), c.signal);
    }
    const int status = installer.wait_status();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal) << status;
    EXPECT_EQ(temp.left_behind(), 0u);
    EXPECT_TRUE(fs::is_empty(temp.dir()));
  }
}

TEST(Launcher, TraceWritesTheCallsOfARun) {
  TempDir dir;
  make_image(dir / "one.img", 360, {{"README.TXT", text("first"), JUNE_1989, ""}});
  fs::create_directory(dir / "c");
  const ToolRun run = run_install({"--diskette", "A=" + (dir / "one.img").string(), "--drive",
                                   "C=" + (dir / "c").string(), "--keys", "<Esc>",
                                   "--trace", (dir / "trace.txt").string()});
  const Bytes bytes = read_file(dir / "trace.txt");
  const std::string trace(bytes.begin(), bytes.end());
  EXPECT_EQ(run.status, 255);  // Esc goes to the setup program, which is not there
  EXPECT_EQ(trace.rfind("int 21h/4Ah resize: segment=0800h ", 0), 0u) << trace.substr(0, 200);
  EXPECT_NE(trace.find("\nint 10h/00h set mode: mode=03h -> ok\n"), std::string::npos);
  EXPECT_NE(trace.find("\nint 16h/00h wait for key: -> key=011Bh\n"), std::string::npos);
  EXPECT_NE(trace.find("\nint 21h/4Bh start program: \"C:\\QZ5\\setupqz.com\" -> error "),
            std::string::npos)
      << trace;
}

}  // namespace
}  // namespace qz5test
