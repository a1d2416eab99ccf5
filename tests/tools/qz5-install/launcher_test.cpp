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
  EXPECT_EQ(temp.read_outs(), 0u);  // exec runs no destructors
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
  EXPECT_EQ(temp.read_outs(), 0u);
}

// qz5-install on a terminal of its own, waiting for the user's first key.
class WaitingInstaller {
 public:
  explicit WaitingInstaller(std::vector<std::string> args) {
    args.insert(args.begin(), QZ5_INSTALL);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    winsize size{};
    size.ws_row = 26;
    size.ws_col = 80;
    pid_ = forkpty(&terminal_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      setenv("TERM", "xterm", 1);
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);  // SIGQUIT would leave one
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  ~WaitingInstaller() {
    if (terminal_ >= 0) close(terminal_);
  }
  // Reads the terminal until the text shows; false when the program ended
  // first or nothing came for a long time.
  bool shows(const std::string& text) {
    while (output_.find(text) == std::string::npos) {
      pollfd fd{terminal_, POLLIN, 0};
      if (poll(&fd, 1, 30000) <= 0) return false;
      char chunk[4096];
      const ssize_t n = read(terminal_, chunk, sizeof chunk);
      if (n <= 0) return false;
      output_.append(chunk, static_cast<size_t>(n));
    }
    return true;
  }
  void type(const std::string& keys) { EXPECT_EQ(write(terminal_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }
  pid_t pid() const { return pid_; }
  // Reads what is left, then the way the program ended.
  int wait_status() {
    char chunk[4096];
    while (read(terminal_, chunk, sizeof chunk) > 0) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    return status;
  }

 private:
  int terminal_ = -1;
  pid_t pid_ = -1;
  std::string output_;
};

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
    EXPECT_EQ(temp.read_outs(), 0u);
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
