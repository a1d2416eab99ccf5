// qz5-install as a process: an installation that ends in the setup
// program leaves nothing in the temporary folder, a damaged image is named
// before the installer starts, a signal ends the run its own way and names
// a file it cut, and the trace holds the calls of a run.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <csignal>
#include <cstdlib>
#include <fstream>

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
  // The demo's setup program, a DOS program: it says how it was started.
  make_image(dir / "two.img", 1440,
             {{"SETUPQZ.COM", read_file(fs::path(QZ5_DEMO_DIR) / "source" / "product" / "SETUPQZ.COM"),
               JUNE_1989, ""}});
  fs::create_directory(dir / "c");
  const ToolRun run = run_install(
      {"--diskette", "A=" + (dir / "one.img").string() + "," + (dir / "two.img").string(),
       "--drive", "C=" + (dir / "c").string(), "--keys", "<Enter><Enter>xx"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), "QZ5 setup, started with: /noe\n");
  EXPECT_EQ(read_file(dir / "c" / "QZ5" / "README.TXT"), text("first\r\n"));
  EXPECT_EQ(file_time(dir / "c" / "QZ5" / "README.TXT"), JUNE_1989);
  EXPECT_EQ(temp.left_behind(), 0u);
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

// qz5-install started headless, its standard error into a file.
pid_t start_headless(const std::vector<std::string>& args, const fs::path& err) {
  const pid_t child = fork();
  if (child == 0) {
    const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    exec_installer(args);
  }
  return child;
}

// Stops the run while it writes the file (false when it got past it), and
// sends the signal.
bool signal_while_writing(pid_t pid, const fs::path& file, uintmax_t whole, int signal_number) {
  std::error_code error;
  while (fs::file_size(file, error) == 0 || error) {
    if (waitpid(pid, nullptr, WNOHANG) != 0) return false;
    usleep(200);
  }
  kill(pid, SIGSTOP);
  const bool cut = fs::file_size(file, error) < whole;
  kill(pid, signal_number);
  kill(pid, SIGCONT);
  return cut;
}

// A signal during an expansion leaves the file cut short where DOS wrote it
// in place; the one closing line names it.
TEST(Launcher, ASignalDuringAnExpansionNamesTheFileItCut) {
  constexpr uintmax_t kWhole = 200'000'000;
  TempDir dir;
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "source");
  {
    std::ofstream big(dir / "source" / "BIG.BIN", std::ios::binary);
    big.seekp(kWhole - 1);
    big.put(0);
  }
  ASSERT_EQ(run_pack({"pack", (dir / "source" / "BIG.BIN").string(), (dir / "a" / "BIG.BI_").string()})
                .status,
            0);
  const fs::path cut = dir / "c" / "QZ5" / "BIG.BIN";
  const std::string said =
      "qz5-install: ended by a signal while C:\\QZ5\\BIG.BIN was being written; it is left cut "
      "short there\n";
  const std::vector<std::string> drives = {"--diskette", "A=" + (dir / "a").string(), "--drive",
                                           "C=" + (dir / "c").string()};
  for (const int signal_number : {SIGTERM, SIGINT, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(signal_number);
    bool cut_short = false;
    for (int attempt = 0; attempt < 5 && !cut_short; ++attempt) {
      fs::remove_all(dir / "c");
      fs::create_directories(dir / "c");
      std::vector<std::string> args = drives;
      args.insert(args.end(), {"--keys", "<Enter><Enter>x"});
      const pid_t pid = start_headless(args, dir / "err");
      cut_short = signal_while_writing(pid, cut, kWhole, signal_number);
      int status = 0;
      waitpid(pid, &status, 0);
      if (!cut_short) continue;
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << status;
      const Bytes err = read_file(dir / "err");
      EXPECT_EQ(std::string(err.begin(), err.end()), said);
      EXPECT_LT(fs::file_size(cut), kWhole);
    }
    EXPECT_TRUE(cut_short) << "every run got past the expansion first";
  }
  // On the terminal: the line shows once the terminal is given back.
  bool cut_short = false;
  for (int attempt = 0; attempt < 5 && !cut_short; ++attempt) {
    fs::remove_all(dir / "c");
    fs::create_directories(dir / "c");
    WaitingInstaller installer(drives);
    ASSERT_TRUE(installer.shows("Source"));
    installer.type("\r\r");
    ASSERT_TRUE(installer.shows("hit a key"));
    installer.type(" ");
    cut_short = signal_while_writing(installer.pid(), cut, kWhole, SIGTERM);
    const int status = installer.wait_status();
    if (!cut_short) continue;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_NE(installer.output().find("ended by a signal while C:\\QZ5\\BIG.BIN was being written"),
              std::string::npos);
  }
  EXPECT_TRUE(cut_short) << "every run on the terminal got past the expansion first";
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
