// qz5-install's command line as a user meets it: the built program run as a
// process, its output and exit status.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

struct ProgramRun {
  int status;
  std::string output;  // standard output and error together
};

std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs qz5-install; output is where its standard output goes ("" for the
// pipe the result reads, or a shell redirection of it).
ProgramRun run(const std::vector<std::string>& args, const std::string& environment = "",
               const std::string& output = "") {
  std::string command = environment + " " + quoted(QZ5_INSTALL);
  for (const std::string& arg : args) command += " " + quoted(arg);
  command += " 2>&1 " + output + " </dev/null";
  ProgramRun result{-1, ""};
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
    result.output.append(buffer, got);
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(CommandLine, VersionIsTheProjectsOne) {
  const ProgramRun version = run({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, std::string("qz5-install ") + QZ5_VERSION + "\n");
}

TEST(CommandLine, HelpFitsEightyColumnsAndNamesTheProgram) {
  const ProgramRun help = run({"--help"});
  ASSERT_EQ(help.status, 0);
  const std::vector<std::string> lines = lines_of(help.output);
  ASSERT_GT(lines.size(), 10u);
  for (const std::string& line : lines) EXPECT_LE(line.size(), 80u) << line;
  EXPECT_NE(help.output.find("\nUsage: qz5-install [OPTIONS] [DESTINATION]\n"), std::string::npos)
      << help.output;
  EXPECT_EQ(help.output.find(QZ5_INSTALL), std::string::npos);
  for (const char* text : {"ENUM", "UINT", "TEXT:", "{mono,cga,ega}", "in [64 - 640]"}) {
    EXPECT_EQ(help.output.find(text), std::string::npos) << text;
  }
}

// Each usage error is one line on standard error that says what is wrong,
// ends with the hint, and gives status 2.
TEST(CommandLine, UsageErrorsAreOneLineWithAHint) {
  qz5test::TempDir dir;
  qz5test::write_file(dir / "file", std::string("x"));
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--frobnicate"}, "--frobnicate"},
      {{"--memory", "abc"}, "--memory: 'abc' is not a number"},
      {{"--memory", "12k"}, "'12k' is not a number"},
      {{"--memory", "-5"}, "'-5' is not a number"},
      {{"--memory", "700"}, "--memory: 700 KB is not from 64 to 640"},
      {{"--memory", "63"}, "63 KB is not from 64 to 640"},
      {{"--adapter", "vga"}, "--adapter: 'vga' is none of mono, cga, ega"},
      {{"--keys", "x", "--screen", "/proc/x/y"},
       "--screen /proc/x/y: cannot write in the folder /proc/x: No such file or directory"},
      {{"--keys", "x", "--screen", (dir / "file" / "s.txt").string()},
       "cannot write in the folder " + (dir / "file").string() + ": not a folder"},
      {{"--trace", "/proc/x/trace.txt"},
       "--trace /proc/x/trace.txt: cannot write in the folder /proc/x: No such file or directory"},
      {{"--drive", "C=" + (dir / "missing").string()}, "neither a directory nor a hard-disk image"},
      {{"--keys-file", dir.path().string()},
       "--keys-file " + dir.path().string() + ": is a folder, not a key script"},
  };
  for (const auto& [args, message] : cases) {
    const ProgramRun result = run(args);
    EXPECT_EQ(result.status, 2) << args.back();
    const std::string& out = result.output;
    EXPECT_EQ(out.rfind("qz5-install: ", 0), 0u) << out;
    EXPECT_NE(out.find(message), std::string::npos) << message << "\n" << out;
    const std::string hint = " (see qz5-install --help)\n";
    EXPECT_TRUE(out.size() > hint.size() &&
                out.compare(out.size() - hint.size(), hint.size(), hint) == 0)
        << out;
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    EXPECT_EQ(out.find("filesystem error"), std::string::npos) << out;
  }
}

// A full or closed standard output, for the help, the version or the
// installer's own output: one line saying so, status 1.
TEST(CommandLine, AStandardOutputThatTakesNothingIsAnError) {
  const struct {
    std::vector<std::string> args;
    const char* output;
    const char* said;
  } cases[] = {
      {{"--help"}, ">/dev/full", "No space left on device"},
      {{"--version"}, ">&-", "Bad file descriptor"},
      {{"--memory", "64", "--keys", "x"}, ">/dev/full", "No space left on device"},
  };
  for (const auto& c : cases) {
    const ProgramRun result = run(c.args, "", c.output);
    EXPECT_EQ(result.status, 1) << c.args.front();
    EXPECT_EQ(result.output,
              std::string("qz5-install: cannot write to standard output: ") + c.said + "\n");
  }
}

// A trace or screen file cut by a file-size limit: qz5-install is not
// ended by the signal, and its one closing line says first what was cut.
TEST(CommandLine, AFileTheUserAskedForThatCannotBeWrittenFailsTheRun) {
  qz5test::TempDir dir;
  const std::string trace = (dir / "trace.txt").string(), screen = (dir / "screen.txt").string();
  const struct {
    const char* option;
    std::string file;
    std::string said;
  } cases[] = {
      {"--trace", trace,
       "qz5-install: cannot write the trace file " + trace +
           ": File too large; installed no files; no setup program"},
      {"--screen", screen, "qz5-install: writing the screen file " + screen + " failed"},
  };
  for (const auto& c : cases) {
    const ProgramRun result = run({"--keys", "<Esc>", c.option, c.file}, "ulimit -f 1;");
    EXPECT_EQ(result.status, 1) << c.option;
    EXPECT_EQ(result.output.rfind(c.said, 0), 0u) << result.output;
    EXPECT_EQ(result.output.find('\n'), result.output.size() - 1) << result.output;
  }
}

TEST(CommandLine, MemoryInRangeIsTaken) {
  // The command line takes it; the demo then runs headless to the keys' end.
  for (const char* kb : {"64", "640"}) {
    const ProgramRun result = run({"--memory", kb, "--keys", "<Esc>"});
    EXPECT_NE(result.status, 2) << result.output;
    EXPECT_EQ(result.output.find("--memory"), std::string::npos) << result.output;
  }
}

}  // namespace
