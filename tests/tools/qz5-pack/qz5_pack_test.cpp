// qz5-pack as a process: packing, unpacking and info over host paths of any
// kind, and the errors that leave nothing behind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>

#include "support/temp_dir.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

namespace {

// The status is the exit code, or -1 when the process did not end by itself, for example when a
// signal ended it.
struct Result {
  int status;
  std::string output;  // standard output and standard error together
};

// Makes one shell word of any text. Nothing is special between single quotes but the quote itself,
// which is written by closing, adding an escaped quote and opening again: it's becomes 'it'\''s'.
std::string quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// qz5-pack with the arguments and then the shell's redirections as given;
// what reaches the pipe (standard output, unless redirected).
Result qz5_pack_redirected(const std::vector<std::string>& args, const std::string& redirections) {
  // The arguments are quoted, but the redirections go in as they are so that the shell acts on
  // them; a caller who puts a path in them has to quote it.
  std::string command = quote(QZ5_PACK_PATH);
  for (const std::string& arg : args) command += " " + quote(arg);
  command += " " + redirections;
  Result result{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  std::array<char, 4096> chunk;
  // Reads to the end before pclose: a tool with much to say would otherwise wait on a full pipe or
  // be cut off in the middle.
  while (size_t n = fread(chunk.data(), 1, chunk.size(), pipe))
    result.output.append(chunk.data(), n);
  const int status = pclose(pipe);
  // pclose gives a wait status, not an exit code, so the code has to be taken out of it. The shell
  // passes on the code of the tool it ran.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Both streams end up in one string, so a test that counts lines counts messages and normal output
// alike.
Result qz5_pack(const std::vector<std::string>& args) { return qz5_pack_redirected(args, "2>&1"); }

// The same, with a terminal for its standard output and error, as when a
// user runs it at one.
Result qz5_pack_on_terminal(const std::vector<std::string>& args) {
  // argv will point into these strings, so the vector must be complete before the pointers are
  // taken and must not change after. No shell is involved, so nothing is quoted.
  std::vector<std::string> words = {QZ5_PACK_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  // execv finds the end of the arguments by this null pointer.
  argv.push_back(nullptr);
  int terminal = -1;
  // The child gets a new terminal as its standard input, output and error; this side reads what is
  // shown on it. A terminal turns a newline into CR and LF, so callers look for pieces of the
  // output instead of comparing all of it.
  const pid_t pid = forkpty(&terminal, nullptr, nullptr, nullptr);
  if (pid == 0) {
    // execv returns only when it fails. _exit then ends the child at once, without the exit
    // handlers and buffered output it has copied from the test program.
    execv(argv[0], argv.data());
    _exit(127);
  }
  Result result{-1, ""};
  if (pid < 0) return result;
  std::array<char, 4096> chunk;
  for (;;) {  // until the child's side closes (EIO on Linux)
    const ssize_t n = read(terminal, chunk.data(), chunk.size());
    // A signal that interrupts the read is not the end of the output.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    result.output.append(chunk.data(), static_cast<size_t>(n));
  }
  close(terminal);
  int status = 0;
  // Waits after the reading is done: a child with a full terminal buffer would not end, and both
  // sides would wait for each other.
  waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

// Gives the same bytes on every run, as the seed is fixed and the standard defines what mt19937
// yields. About one byte in seven is random and the rest are q, so there are runs to code as well
// as bytes that break them.
Bytes noise(size_t size) {
  std::mt19937 generator(42);
  Bytes bytes(size);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(generator() % 7 == 0 ? generator() : 'q');
  return bytes;
}

std::tm local_mtime(const fs::path& path) {
  // The word struct is needed because a function named stat hides the type.
  struct stat status {};
  EXPECT_EQ(stat(path.c_str(), &status), 0);
  std::tm parts{};
  // A DOS stamp has no time zone, so the file's time is turned back into local time before its
  // parts are compared with the stamp.
  localtime_r(&status.st_mtime, &parts);
  return parts;
}

// Counts what lies directly in the folder, names with a leading dot included, so a forgotten
// temporary file shows up. The contents of subfolders are not counted.
size_t entries(const fs::path& dir) {
  return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Each test gets a fresh folder. The tests run the built program, so they see what a user sees:
// exit status, messages and files.
class PackTool : public ::testing::Test {
 protected:
  void SetUp() override {
    // Where the build has no tool to offer, the tests are skipped and do not fail. Skipping in
    // SetUp keeps the body of the test from running.
    if (std::string(QZ5_PACK_PATH).empty()) GTEST_SKIP() << "qz5-pack is not built here";
  }
  qz5test::TempDir temp;
};

}  // namespace

TEST_F(PackTool, PacksAndUnpacksAcrossLongNamesAndSpaces) {
  const fs::path src_dir = temp / "source files with spaces";
  const fs::path out_dir = temp / "an output directory";
  fs::create_directories(src_dir);
  fs::create_directories(out_dir);
  const Bytes content = noise(200000);
  qz5test::write_file(src_dir / "My Product Manual, final.txt", content);

  const fs::path packed = temp / "packed result.qz";
  // The given name is in small letters and the second is odd: the header must hold MANUAL.TXT and
  // second 30.
  Result r = qz5_pack({"pack", (src_dir / "My Product Manual, final.txt").string(), packed.string(),
                       "--name", "manual.txt", "--stamp", "1995-08-24 11:15:31"});
  ASSERT_EQ(r.status, 0) << r.output;
  const Bytes file = qz5test::read_file(packed);
  // The lines below read the first 25 bytes by index, so the test has to stop here if they are not
  // there.
  ASSERT_GT(file.size(), 25u);
  EXPECT_EQ(file[0], 0x34);
  EXPECT_EQ(file[1], 0x12);
  // The name is read up to the first zero byte, which the padding of the 17-byte field supplies.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&file[2])), "MANUAL.TXT");
  // The stamp is the last six bytes of the header, 2 + 17 = 19 up to 24: hour, minute, second,
  // month, day and year.
  EXPECT_EQ(Bytes(file.begin() + 19, file.begin() + 25), (Bytes{11, 15, 30, 8, 24, 95}));

  // The target is a folder, so the name of the file comes from the header and not from that of the
  // packed file.
  r = qz5_pack({"unpack", packed.string(), out_dir.string()});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(qz5test::read_file(out_dir / "MANUAL.TXT"), content);
  const std::tm when = local_mtime(out_dir / "MANUAL.TXT");
  EXPECT_EQ(when.tm_year + 1900, 1995);
  EXPECT_EQ(when.tm_mon + 1, 8);
  EXPECT_EQ(when.tm_mday, 24);
  EXPECT_EQ(when.tm_hour, 11);
  EXPECT_EQ(when.tm_min, 15);
  EXPECT_EQ(when.tm_sec, 30);
  EXPECT_EQ(entries(out_dir), 1u);  // no temporary file left
  EXPECT_EQ(entries(src_dir), 1u);  // nor an alias beside the source
}

TEST_F(PackTool, OnATerminalALargeFileShowsItsProgressAndGivesTheSameBytes) {
  // Random bytes: both the file and its packed form are above the size
  // that gets a bar.
  std::mt19937 generator(7);
  // 9 << 20 is 9,437,184 bytes. Random bytes do not shrink, which keeps the packed form large
  // enough for a bar in the unpack run too.
  Bytes content(9u << 20);
  for (uint8_t& b : content) b = static_cast<uint8_t>(generator());
  qz5test::write_file(temp / "large.bin", content);
  qz5test::write_file(temp / "small.bin", noise(100000));
  fs::create_directories(temp / "out");
  const std::string bar = "[########################################] 100%";

  // The same file packed with its output to a pipe. Neither run gives a stamp, so both take it
  // from the source and the two results can be compared byte for byte.
  Result r = qz5_pack({"pack", (temp / "large.bin").string(), (temp / "plain.qz").string()});
  ASSERT_EQ(r.status, 0) << r.output;
  r = qz5_pack_on_terminal({"pack", (temp / "large.bin").string(), (temp / "shown.qz").string()});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find(bar), std::string::npos) << r.output;
  // The first and the last percent sign are at different places, so the bar was drawn on the way
  // and not just at the end.
  EXPECT_NE(r.output.find("%"), r.output.rfind("%")) << "drawn more than once";
  EXPECT_EQ(qz5test::read_file(temp / "shown.qz"), qz5test::read_file(temp / "plain.qz"));

  r = qz5_pack_on_terminal({"unpack", (temp / "shown.qz").string(), (temp / "out").string()});
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find(bar), std::string::npos) << r.output;
  EXPECT_EQ(qz5test::read_file(temp / "out" / "LARGE.BIN"), content);

  r = qz5_pack_on_terminal({"pack", (temp / "small.bin").string(), (temp / "small.qz").string()});
  ASSERT_EQ(r.status, 0) << r.output;
  // No percent sign at all: 100,000 bytes are below the size that gets a bar.
  EXPECT_EQ(r.output.find("%"), std::string::npos) << r.output;
}

TEST_F(PackTool, EachMethodRoundTripsAndTheOthersWarn) {
  const Bytes content = noise(50000);
  qz5test::write_file(temp / "data.bin", content);
  // The header holds magic, name and stamp but not the method, so unpack has to be told the one
  // that pack used.
  for (const std::string method : {"lzw", "rle", "lzw-rle"}) {
    const fs::path packed = temp / ("p-" + method);
    const fs::path out = temp / ("out-" + method);
    fs::create_directories(out);
    Result r =
        qz5_pack({"pack", (temp / "data.bin").string(), packed.string(), "--method", method});
    ASSERT_EQ(r.status, 0) << r.output;
    // Compares two truths: a warning must be there for rle and lzw-rle, and must be missing for
    // lzw.
    EXPECT_EQ(r.output.find("warning") != std::string::npos, method != "lzw") << r.output;
    r = qz5_pack({"unpack", packed.string(), out.string(), "--method", method});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(qz5test::read_file(out / "DATA.BIN"), content) << method;
  }
}

TEST_F(PackTool, DefaultNameAndStampComeFromTheSource) {
  qz5test::write_file(temp / "readme.txt", std::string("hello"));
  std::tm parts{};
  // tm counts years from 1900 and months from 0, so 9 is October and the time is 2003-10-01
  // 08:00:00.
  parts.tm_year = 2003 - 1900;
  parts.tm_mon = 9;
  parts.tm_mday = 1;
  parts.tm_hour = 8;
  // -1 lets mktime find out whether summer time was in force. A fixed 0 would move the hour by one
  // in zones where it still was on that day.
  parts.tm_isdst = -1;
  const std::time_t when = std::mktime(&parts);
  // The first entry is the time of access, the second the time of change, which the tool reads for
  // the stamp.
  const struct timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, (temp / "readme.txt").c_str(), times, 0), 0);
  Result r = qz5_pack({"pack", (temp / "readme.txt").string(), (temp / "r.qz").string()});
  ASSERT_EQ(r.status, 0) << r.output;
  // info takes several files, and one that is not packed is an answer like any other: the status
  // stays 0.
  r = qz5_pack({"info", (temp / "r.qz").string(), (temp / "readme.txt").string()});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.output.find("packed, name README.TXT, stamp 2003-10-01 08:00:00"), std::string::npos)
      << r.output;
  EXPECT_NE(r.output.find("readme.txt: not packed, 5 bytes"), std::string::npos) << r.output;
}

TEST_F(PackTool, RefusedNamesAndStamps) {
  qz5test::write_file(temp / "a very long name.txt", std::string("x"));
  qz5test::write_file(temp / "ok.txt", std::string("x"));
  // The source is sound in every case but the first, so the refusal comes from the option under
  // test.
  const std::string src = (temp / "ok.txt").string();
  const std::string dst = (temp / "out.qz").string();
  // The message is a piece of the output that tells one rule from another. ABCDEFGHI.TXT has 13
  // characters and is too long, while ABCDEFGHI.TX has the permitted 12 and fails because nine
  // stand before the dot. The long source name cannot be used as it is, and the message has to
  // point to --name.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"pack", (temp / "a very long name.txt").string(), dst}, "--name"},
      {{"pack", src, dst, "--name", ""}, "empty"},
      {{"pack", src, dst, "--name", "ABCDEFGHI.TXT"}, "more than 12"},
      {{"pack", src, dst, "--name", "ABCDEFGHI.TX"}, "8.3"},
      {{"pack", src, dst, "--name", "C:X.TXT"}, "drive or directory"},
      {{"pack", src, dst, "--name", "SUB\\X.TXT"}, "drive or directory"},
      {{"pack", src, dst, "--stamp", "1979-12-31 23:59:59"}, "outside 1980 to 2107"},
      {{"pack", src, dst, "--stamp", "2108-01-01 00:00:00"}, "outside 1980 to 2107"},
      {{"pack", src, dst, "--stamp", "2085-06-01 00:00:00"}, "read back as 1985"},
      {{"pack", src, dst, "--stamp", "2003-02-30 00:00:00"}, "YYYY-MM-DD HH:MM:SS"},
      {{"pack", src, dst, "--method", "zip"}, "zip"},
  };
  for (const auto& c : cases) {
    const Result r = qz5_pack(c.args);
    EXPECT_NE(r.status, 0) << c.message;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    // All the cases share one target, so a file left behind by one would be noticed at once.
    EXPECT_FALSE(fs::exists(dst)) << c.message;
  }
  // The years after 2099 are usable although 2085 is not: 2103 has a year byte that no year of the
  // 1900s shares, so it reads back unchanged.
  EXPECT_EQ(qz5_pack({"pack", src, dst, "--stamp", "2103-01-02 03:04:06"}).status, 0);
  const Result r = qz5_pack({"info", dst});
  EXPECT_NE(r.output.find("stamp 2103-01-02 03:04:06"), std::string::npos) << r.output;
}

TEST_F(PackTool, ErrorsNameTheFileAndLeaveNothingBehind) {
  qz5test::write_file(temp / "plain.txt", std::string("not packed at all"));
  qz5test::write_file(temp / "exists.qz", std::string("keep me"));
  // The header is sound and eight bytes of stream follow, so the tool gets as far as expanding
  // before it fails. That makes it the case in which output may already have been begun.
  qz5test::write_file(temp / "LOOP.QZ",
                      Bytes{0x34, 0x12, 'L', 'O',  'O',  'P',  '.',  'T',  'X',  'T',  0,
                            0,    0,    0,   0,    0,    0,    0,    0,    12,   0,    0,
                            1,    1,    95,  0x09, 0x00, 0x0D, 0x3A, 0x72, 0x3C, 0x00, 0xD0});
  // C:X would lead to another drive under DOS, so the name is refused when unpacking as well as
  // when packing.
  qz5test::write_file(temp / "BADNAME.QZ", Bytes{0x34, 0x12, 'C', ':', 'X', 0, 0,  0, 0, 0, 0, 0, 0,
                                                 0,    0,    0,   0,   0,   0, 12, 0, 0, 1, 1, 95});
  const fs::path out = temp / "out";
  fs::create_directories(out);
  // Wherever a case writes at all, it aims at the empty folder out, at exists.qz or at a folder
  // that is missing.
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"pack", (temp / "missing").string(), (out / "x.qz").string()}, "missing: no such file"},
      {{"pack", (temp / "plain.txt").string(), (temp / "exists.qz").string()}, "exists.qz: exists"},
      {{"pack", out.string(), (out / "x.qz").string()}, "is a directory"},
      {{"pack", (temp / "plain.txt").string(), (temp / "nowhere" / "x.qz").string()},
       "no such directory"},
      {{"unpack", (temp / "plain.txt").string(), out.string()}, "plain.txt: not a packed file"},
      {{"unpack", (temp / "BADNAME.QZ").string(), out.string()}, "\"C:X\" is refused"},
      {{"unpack", (temp / "LOOP.QZ").string(), out.string()},
       "LOOP.QZ: damaged stream: Compression stack overflow (value 0)"},
      {{"info", (temp / "missing").string()}, "missing: no such file"},
  };
  for (const auto& c : cases) {
    const Result r = qz5_pack(c.args);
    // Status 1 means that the command was understood but the work failed; a faulty command line
    // gives 2.
    EXPECT_EQ(r.status, 1) << c.message;
    EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    // Checked after each case, so a partial or temporary file is put down to the command that left
    // it.
    EXPECT_EQ(entries(out), 0u) << c.message;
  }
  EXPECT_EQ(qz5test::read_file(temp / "exists.qz"), Bytes({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
  // --force replaces, both ways.
  EXPECT_EQ(
      qz5_pack({"pack", (temp / "plain.txt").string(), (temp / "exists.qz").string(), "--force"})
          .status,
      0);
  // out is empty up to here, so the first unpack works without --force. The second finds PLAIN.TXT
  // there and must fail, and the third may replace it.
  EXPECT_EQ(qz5_pack({"unpack", (temp / "exists.qz").string(), out.string()}).status, 0);
  EXPECT_NE(qz5_pack({"unpack", (temp / "exists.qz").string(), out.string()}).status, 0);
  EXPECT_EQ(qz5_pack({"unpack", (temp / "exists.qz").string(), out.string(), "--force"}).status, 0);
}

TEST_F(PackTool, EverySubcommandHasHelp) {
  for (const std::string sub : {"pack", "unpack", "info", "list", "diskettes", "verify"}) {
    const Result r = qz5_pack({sub, "--help"});
    EXPECT_EQ(r.status, 0) << sub;
    EXPECT_NE(r.output.find("Usage"), std::string::npos) << r.output;
    // The blank after the name makes sure that the usage line goes on with the arguments and is
    // that of this subcommand.
    EXPECT_NE(r.output.find("Usage: qz5-pack " + sub + " "), std::string::npos) << r.output;
  }
}

TEST_F(PackTool, HelpFitsEightyColumnsAndShowsNoTextOfTheOptionLibrary) {
  for (const std::string sub : {"", "pack", "unpack", "info", "list", "diskettes", "verify"}) {
    // An empty sub stands for the help of the tool as a whole, which takes no subcommand word.
    const Result r = qz5_pack(sub.empty() ? std::vector<std::string>{"--help"}
                                          : std::vector<std::string>{sub, "--help"});
    ASSERT_EQ(r.status, 0) << sub;
    // The help must call the tool by its short name; the path it was started with would differ
    // from one machine to the next.
    EXPECT_EQ(r.output.find(QZ5_PACK_PATH), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Usage: qz5-pack"), std::string::npos) << r.output;
    // Marks of the option library's own notation for types and choices, which a reader of the help
    // should not meet.
    for (const char* raw : {"ENUM", "->", "UINT", "TEXT", "in {", "{360"}) {
      EXPECT_EQ(r.output.find(raw), std::string::npos) << raw << " in:\n" << r.output;
    }
    size_t start = 0;
    // Goes from newline to newline, start being the first character of the line that ends at end.
    // Exactly 80 columns still pass.
    for (size_t end = r.output.find('\n'); end != std::string::npos;
         start = end + 1, end = r.output.find('\n', start)) {
      EXPECT_LE(end - start, 80u) << r.output.substr(start, end - start);
    }
  }
}

TEST_F(PackTool, ACommandLineThatCannotRunGetsOneLineAndStatusTwo) {
  // In turn: no subcommand, an unknown one, a path missing, and a method and a format that do not
  // exist. None of the paths exists either, but the command line is judged first, hence status 2
  // and not 1.
  const std::vector<std::string> cases[] = {
      {},
      {"squash", "a", "b"},
      {"pack", "only-one-path"},
      {"pack", "a", "b", "--method", "zip"},
      {"diskettes", "m", "out", "--format", "800"},
  };
  for (const auto& args : cases) {
    const Result r = qz5_pack(args);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    // The line has to begin with the tool's name, so a bare message from the option library would
    // fail.
    EXPECT_EQ(r.output.rfind("qz5-pack: ", 0), 0u) << r.output;
  }
  EXPECT_EQ(qz5_pack({}).output,
            "qz5-pack: usage: qz5-pack pack|unpack|info|list|diskettes|verify ... "
            "(see qz5-pack --help)\n");
  EXPECT_EQ(qz5_pack({"squash", "a", "b"}).output,
            "qz5-pack: unknown subcommand \"squash\" (see qz5-pack --help)\n");
  // Shows that the hint names the help of the subcommand, where the unknown word above gets the
  // hint to the general help.
  const Result list = qz5_pack({"list"});  // a real subcommand, lacking its path
  EXPECT_EQ(list.status, 2);
  EXPECT_EQ(list.output, "qz5-pack: PATH is required (see qz5-pack list --help)\n");  // The words after a subcommand are all its own, another one's name too.
  EXPECT_EQ(qz5_pack({"pack", "a", "b", "info"}).output,
            "qz5-pack: The following argument was not expected: info (see qz5-pack pack --help)\n");
}

TEST_F(PackTool, NothingButARegularFileIsReplacedOrWrittenThroughForceOrNot) {
  qz5test::write_file(temp / "plain.txt", std::string("plain"));
  qz5test::write_file(temp / "kept.txt", std::string("kept"));
  // The stored name is what matters: unpacking p.qz into out leads to out/FIFO.TXT, which is made
  // a FIFO below.
  ASSERT_EQ(qz5_pack({"pack", (temp / "plain.txt").string(), (temp / "p.qz").string(), "--name",
                      "FIFO.TXT"})
                .status,
            0);
  // Opening a FIFO to write waits until someone reads it, so a tool that wrote to it would hang
  // here rather than fail.
  ASSERT_EQ(mkfifo((temp / "fifo").c_str(), 0644), 0);
  fs::create_symlink(temp / "kept.txt", temp / "link");
  // A link whose target is no regular file: the message must speak of the link itself, not of what
  // it leads to.
  fs::create_symlink(temp / "fifo", temp / "link-to-fifo");
  fs::create_directories(temp / "out");
  ASSERT_EQ(mkfifo((temp / "out" / "FIFO.TXT").c_str(), 0644), 0);
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"pack", (temp / "plain.txt").string(), (temp / "fifo").string()}, "fifo: is a FIFO"},
      {{"pack", (temp / "plain.txt").string(), (temp / "link").string()},
       "link: is a symbolic link; qz5-pack replaces regular files only"},
      {{"pack", (temp / "plain.txt").string(), (temp / "link-to-fifo").string()},
       "link-to-fifo: is a symbolic link"},
      {{"unpack", (temp / "p.qz").string(), (temp / "out").string()}, "FIFO.TXT: is a FIFO"},
  };
  for (const auto& c : cases) {
    // --force allows an existing regular file to be replaced, and nothing else, so both rounds
    // expect the same refusal.
    for (const bool force : {false, true}) {
      std::vector<std::string> args = c.args;
      if (force) args.push_back("--force");
      const Result r = qz5_pack(args);
      EXPECT_EQ(r.status, 1) << c.message;
      EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
      EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    }
  }
  // symlink_status looks at the entry itself. Plain status would follow the link and could not
  // tell whether it was still one.
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(temp / "fifo")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(temp / "link")));
  // Writing through the link would have changed this file while leaving the link in place.
  EXPECT_EQ(qz5test::read_file(temp / "kept.txt"), Bytes({'k', 'e', 'p', 't'}));
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(temp / "out" / "FIFO.TXT")));
  EXPECT_EQ(entries(temp / "out"), 1u);
}

TEST_F(PackTool, AnInputOfFourGibibytesIsRefusedBeforeAnythingIsWritten) {
  const fs::path big = temp / "big.bin";
  // Cut to 32 bits these sizes would be 0 and 1 GiB, both of which look acceptable, so a size kept
  // in too small a type would slip through.
  const std::vector<uint64_t> sizes = {uint64_t{1} << 32, uint64_t{5} << 30};
  for (const uint64_t size : sizes) {
    // Brings the file back to one byte, and creates it the first time round; the resize then sets
    // the full length.
    qz5test::write_file(big, std::string("x"));
    fs::resize_file(big, size);  // sparse: no disk is filled
    fs::create_directories(temp / "out");
    const Result r = qz5_pack({"pack", big.string(), (temp / "out" / "big.qz").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("big.bin: "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("a DOS file holds at most 4,294,967,295 bytes"), std::string::npos)
        << r.output;
    EXPECT_EQ(entries(temp / "out"), 0u);
    EXPECT_EQ(entries(temp.path()), 2u);  // the input and the output folder, no alias
  }
}

TEST_F(PackTool, InfoEscapesStoredNamesAndNamesImpossibleStampsAsInvalid) {
  qz5test::write_file(temp / "MAGIC.BIN", Bytes{0x34, 0x12});
  // Byte 0x1B begins a terminal's control sequence, so printing this name raw could clear the
  // user's screen. The stamp is the last that fits the years allowed: 23:59:58 on 2107-12-31.
  Bytes odd = {0x34, 0x12, 'A', 0x1B, '[', '2', 'J', 0,  0,  0,  0,  0,  0,
               0,    0,    0,   0,    0,   0,   23,  59, 58, 12, 31, 107};
  qz5test::write_file(temp / "ODD.QZ", odd);
  // The stamp begins at byte 19, so 22 is the month and 23 the day.
  odd[22] = 2;
  odd[23] = 30;  // the 30th of February
  qz5test::write_file(temp / "FEB.QZ", odd);
  const Result r = qz5_pack({"info", (temp / "MAGIC.BIN").string(), (temp / "ODD.QZ").string(),
                             (temp / "FEB.QZ").string()});
  EXPECT_EQ(r.status, 0);
  // Past the cut its header reads as FFh bytes: no name nor stamp of its own.
  EXPECT_NE(r.output.find("MAGIC.BIN: packed, cut short: 2 bytes, less than the 25-byte header "
                          "of a packed file\n"),
            std::string::npos)
      << r.output;
  // 2255 is what a year byte of FFh would give, 2000 + 255, and would mean that bytes past the end
  // had been taken for a stamp.
  EXPECT_EQ(r.output.find("2255"), std::string::npos) << r.output;
  EXPECT_NE(
      r.output.find("ODD.QZ: packed, name A\\x1B[2J (refused: the name is not a DOS 8.3 name), "
                    "stamp 2107-12-31 23:59:58, 25 bytes"),
      std::string::npos)
      << r.output;
  EXPECT_NE(
      r.output.find("FEB.QZ: packed, name A\\x1B[2J (refused: the name is not a DOS 8.3 name), "
                    "stamp invalid (no such date: year "
                    "2107, month 2, day 30, 23:59:58)"),
      std::string::npos)
      << r.output;
  // Other than newlines, only printable ASCII may come out, whatever the files hold. The number is
  // printed on failure because the byte itself might not show.
  for (const char c : r.output) {
    EXPECT_TRUE(c == '\n' || (c >= 0x20 && c < 0x7F)) << "raw byte " << int(c) << " in output";
  }
}

TEST_F(PackTool, AFullOrClosedStandardOutputIsAnErrorOfOneLine) {
  qz5test::write_file(temp / "A.TXT", std::string("a file"));
  const std::string a = (temp / "A.TXT").string();
  ASSERT_EQ(qz5_pack({"pack", a, (temp / "A.QZ").string()}).status, 0);
  const std::string packed = (temp / "A.QZ").string();
  // The shell works from left to right: 2>&1 first sends the errors to the pipe, then standard
  // output alone is moved away. The other way round, both would go the same way and the pipe would
  // stay empty.
  const struct {
    std::vector<std::string> args;
    const char* redirect;  // standard error to the pipe, standard output away
    const char* told;
  } cases[] = {
      {{"list", temp.path().string()}, "2>&1 >/dev/full", "No space left on device"},
      {{"info", packed}, "2>&1 >/dev/full", "No space left on device"},
      {{"info", "--json", packed}, "2>&1 >&-", "Bad file descriptor"},
      {{"unpack", packed, "-"}, "2>&1 >/dev/full", "No space left on device"},
      {{"pack", a, "-"}, "2>&1 >&-", "Bad file descriptor"},
      {{"--help"}, "2>&1 >/dev/full", "No space left on device"},
      {{"list", "--help"}, "2>&1 >&-", "Bad file descriptor"},
  };
  for (const auto& c : cases) {
    const Result r = qz5_pack_redirected(c.args, c.redirect);
    SCOPED_TRACE(c.args.front() + " " + c.redirect);
    EXPECT_EQ(r.status, 1) << r.output;
    // One wording for every subcommand; only the system's reason at the end differs.
    EXPECT_EQ(r.output, std::string("qz5-pack: standard output: cannot write: ") + c.told + "\n");
  }
  // A closed output that nothing is written to is no error, and no file
  // takes its place.
  const Result quiet = qz5_pack_redirected({"pack", a, (temp / "B.QZ").string()}, "2>&1 >&-");
  EXPECT_EQ(quiet.status, 0) << quiet.output;
  EXPECT_EQ(qz5test::read_file(temp / "B.QZ"), qz5test::read_file(temp / "A.QZ"));
}

TEST_F(PackTool, ADashIsStandardInputOrOutput) {
  const Bytes bytes = noise(70000);
  qz5test::write_file(temp / "source.bin", bytes);
  // Quoted here because it becomes part of the redirections, which reach the shell unchanged.
  const std::string in = quote((temp / "source.bin").string());
  const std::string packed = (temp / "piped.qz").string();
  // Standard input has no name: one is asked for, and its date is the run's.
  const Result nameless = qz5_pack_redirected({"pack", "-", packed}, "2>&1 <" + in);
  EXPECT_EQ(nameless.status, 1);
  EXPECT_EQ(nameless.output,
            "qz5-pack: standard input has no name to store: give one with --name\n");
  // Both ends are redirected and errors are not sent to the pipe: mixed into the packed bytes they
  // would damage the file.
  const Result piped = qz5_pack_redirected({"pack", "-", "-", "--name", "piped.bin"},
                                           "<" + in + " >" + quote(packed));
  ASSERT_EQ(piped.status, 0) << piped.output;
  const Result info = qz5_pack_redirected({"info", "-"}, "2>&1 <" + quote(packed));
  EXPECT_EQ(info.output.rfind("-: packed, name PIPED.BIN, stamp ", 0), 0u) << info.output;
  // With no file to take a date from, the stamp is that of the run; just the year is compared, as
  // the exact second cannot be known.
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  localtime_r(&now, &parts);
  const std::string year = std::to_string(parts.tm_year + 1900) + "-";
  EXPECT_NE(info.output.find(", stamp " + year), std::string::npos) << info.output;

  const fs::path back = temp / "back.bin";
  const Result expanded =
      qz5_pack_redirected({"unpack", "-", "-"}, "<" + quote(packed) + " >" + quote(back.string()));
  ASSERT_EQ(expanded.status, 0) << expanded.output;
  EXPECT_EQ(qz5test::read_file(back), bytes);
  fs::create_directory(temp / "out");
  // A folder as target works for piped input too, because the name to write, PIPED.BIN, is in the
  // header and not in any path.
  ASSERT_EQ(
      qz5_pack_redirected({"unpack", "-", (temp / "out").string()}, "<" + quote(packed)).status,
      0);
  EXPECT_EQ(qz5test::read_file(temp / "out" / "PIPED.BIN"), bytes);
  EXPECT_EQ(entries(temp / "out"), 1u);  // the temporary file went
  // Packed or expanded bytes are never written to a terminal.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"pack", (temp / "source.bin").string(), "-"},
        std::vector<std::string>{"unpack", packed, "-"}}) {
    const Result r = qz5_pack_on_terminal(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("standard output is a terminal"), std::string::npos) << r.output;
  }
}

TEST_F(PackTool, InfoWritesJsonForScripts) {
  qz5test::write_file(temp / "plain.txt", std::string("plain"));
  ASSERT_EQ(qz5_pack({"pack", (temp / "plain.txt").string(), (temp / "p.qz").string(), "--stamp",
                      "1995-08-24 11:15:30"})
                .status,
            0);
  const std::string p = (temp / "p.qz").string();
  const std::string plain = (temp / "plain.txt").string();
  const std::string gone = (temp / "gone").string();
  // One packed file, one plain and one that is missing. Standard error is dropped, so what is
  // compared is the JSON alone.
  const Result r = qz5_pack_redirected({"info", "--json", p, plain, gone}, "2>/dev/null");
  // The missing file sets the status, yet the JSON is complete and closed, with an entry for it
  // that has an error in place of a kind.
  EXPECT_EQ(r.status, 1);
  // The full text is fixed, line breaks included. name_refused and stamp_problem are null when
  // there is nothing to object to, so a script finds the same keys for every packed file; the
  // packed size is measured, not written down.
  EXPECT_EQ(r.output, "{\"files\": [\n  {\"path\": \"" + p + "\", \"kind\": \"packed\", \"size\": " +
                          std::to_string(fs::file_size(p)) +
                          ", \"stored_name\": \"PLAIN.TXT\", \"name_refused\": null, "
                          "\"stamp\": \"1995-08-24 11:15:30\", \"stamp_problem\": null},\n"
                          "  {\"path\": \"" +
                          plain + "\", \"kind\": \"plain\", \"size\": 5},\n  {\"path\": \"" + gone +
                          "\", \"error\": \"" + gone + ": no such file\"}\n]}\n");
}
