/*
 * Feeds command lines to the option parser and checks its three outcomes: filled options, an empty
 * optional for help, and an OptionsError for what cannot run. The fixture makes real directories
 * in a temporary folder, because the parser looks at the disk before it accepts a drive.
 */
#include "options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

using launcher::Options;
using launcher::OptionsError;
using launcher::parse_options;

namespace {

// The program name goes in first because argv[0] is not an option, and before the pointers are
// taken because the insertion may move the strings. The pointers borrow from args, which lives
// until parse_options returns.
std::optional<Options> parse(std::vector<std::string> args) {
  args.insert(args.begin(), "qz5-install");
  std::vector<const char*> argv;
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  return parse_options(static_cast<int>(argv.size()), argv.data());
}

class OptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"c", "d1", "d2"}) std::filesystem::create_directory(dir / name);
  }
  std::string path(const char* name) const { return (dir / name).string(); }
  qz5test::TempDir dir;
};

TEST_F(OptionsTest, SetsUpTheMachineAndTheRun) {
  // The drive letter is given as a small c and looked up below as 'C', so letters are folded to
  // capitals. The comma separates a drive's diskettes, and their order is kept.
  const std::optional<Options> options = parse(
      {"--drive", "c=" + path("c"), "--diskette", "A=" + path("d1") + "," + path("d2"), "--adapter",
       "mono", "--memory", "512", "--keys", "<Enter>", "--screen", path("screen.txt"), "D:\\APPS"});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->drives.at('C'), std::vector<std::filesystem::path>{dir / "c"});
  EXPECT_EQ(options->drives.at('A'), (std::vector<std::filesystem::path>{dir / "d1", dir / "d2"}));
  EXPECT_EQ(options->drives.size(), 2u);
  EXPECT_EQ(options->adapter, emu::Adapter::mono);
  EXPECT_EQ(options->memory_kb, 512u);
  EXPECT_EQ(options->key_script, "<Enter>");
  EXPECT_EQ(options->screen_file, dir / "screen.txt");
  EXPECT_EQ(options->destination, "D:\\APPS");
}

TEST_F(OptionsTest, TheDestinationMayFollowADriveOption) {
  // The bare word stands between options, so it must be neither taken as a second value of --drive
  // nor end the reading of options: all three drives still count.
  const std::optional<Options> options = parse({"--drive", "C=" + path("c"), "C:\\X", "--diskette",
                                                "A=" + path("d1"), "--drive", "D=" + path("d2")});
  ASSERT_TRUE(options);
  EXPECT_EQ(options->destination, "C:\\X");
  EXPECT_EQ(options->drives.size(), 3u);
}

TEST_F(OptionsTest, DefaultsToTheDemoOnTheTerminal) {
  const std::optional<Options> options = parse({});
  ASSERT_TRUE(options);
  // No drives given is not an error here; the map just stays empty.
  EXPECT_TRUE(options->drives.empty());
  EXPECT_EQ(options->adapter, emu::Adapter::ega);
  EXPECT_EQ(options->memory_kb, 640u);
  EXPECT_FALSE(options->key_script);
  EXPECT_FALSE(options->destination);
}

TEST_F(OptionsTest, ReadsAKeyScriptFile) {
  qz5test::write_file(dir / "keys.txt", std::string("<Esc>\n"));
  const std::optional<Options> options = parse({"--keys-file", path("keys.txt")});
  ASSERT_TRUE(options);
  // The script is kept byte for byte, with the newline that ends the file.
  EXPECT_EQ(options->key_script, "<Esc>\n");
}

TEST_F(OptionsTest, HelpRunsNothing) {
  // Help is told by the empty optional, not by an exception, so a caller can tell it from a
  // refusal.
  EXPECT_FALSE(parse({"--help"}));
}

TEST_F(OptionsTest, RefusesWhatCannotRun) {
  const std::string c = path("c");
  const std::string d1 = path("d1");
  // Each case pairs a command line with a piece of the message it must cause. The long names reach
  // the file system's own limits: 300 characters are too many for one name on common Linux file
  // systems, 5000 for a whole path. The drive given as C and then as c counts as the same drive
  // twice.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--frobnicate"}, "--frobnicate"},
      {{"--drive", c}, "LETTER=DIR"},
      {{"--drive", "C=" + path("missing")}, "neither a directory nor a hard-disk image"},
      {{"--drive", "C=" + path("c") + "/../missing"}, "neither a directory nor a hard-disk image"},
      {{"--drive", "C=" + path(std::string(5000, 'n').c_str())}, "cannot be reached (File name too long)"},
      {{"--diskette", "A=" + path(std::string(300, 'n').c_str())}, "cannot be reached (File name too long)"},
      {{"--drive", "A=" + c}, "--diskette"},
      {{"--diskette", "C=" + d1}, "A: or B:"},
      {{"--diskette", "A=" + d1 + ",," + d1}, "empty directory"},
      {{"--diskette", "A=" + d1 + ","}, "empty directory"},
      {{"--drive", "C=" + c, "--drive", "c=" + d1}, "drive C: is given twice"},
      {{"--diskette", "B=" + d1, "--diskette", "B=" + d1}, "drive B: is given twice"},
      {{"--adapter", "vga"}, "vga"},
      {{"--memory", "700"}, "700"},
      {{"--memory", "lots"}, "lots"},
      {{"--screen", path("s.txt")}, "--screen goes with --keys"},
      {{"--keys", "x", "--keys-file", path("k")}, "excludes"},
      {{"--keys-file", path("missing.txt")}, "cannot read"},
      {{"C:\\A", "C:\\B"}, "C:\\B"},
  };
  for (const auto& [args, message] : cases) {
    try {
      parse(args);
      // Reached only when nothing was thrown. It records the failure and lets the loop go on to
      // the remaining cases.
      ADD_FAILURE() << "accepted: " << args.front();
    } catch (const OptionsError& error) {
      const std::string what = error.what();
      EXPECT_NE(what.find(message), std::string::npos) << args.front() << ": " << what;
      // The message must stay on one line.
      EXPECT_EQ(what.find('\n'), std::string::npos) << what;
    }
  }
}

}  // namespace
