// The installer's scenarios on the emulated PC, one table: each row lays out
// the diskettes and drives, runs the installer with a key script, and checks
// the screen at the key waits, the installed files with their dates and
// attributes, and the program chained at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "fixture.h"

namespace qz5test {
namespace {

// The runner compares the whole attribute byte, so a row that expects ATTR_ARCHIVE alone also
// demands that the read-only bit is clear.
constexpr uint8_t ATTR_READ_ONLY = 0x01;
constexpr uint8_t ATTR_ARCHIVE = 0x20;

const char* const SOURCE_PROMPT = "Enter drive letter where QZ5 diskettes are contained";
const char* const DESTINATION_PROMPT = "Enter drive and path to destination for QZ5 files";

// The drive goes into the text as the installer shows it, colon included and in the case in which
// it was typed: a typed "b" is expected as "b:", not "B:".
std::string diskette_prompt(int number, const std::string& drive) {
  return "Insert QZ5 Diskette #" + std::to_string(number) + " in Drive " + drive +
         " and hit a key.";
}

// ---- diskette contents ------------------------------------------------

const Stamp README_STAMP = {1989, 6, 15, 14, 30, 46};
// Seconds are even in each stamp here because DOS keeps them in steps of two; an odd value could
// not come back equal.
const Stamp SETUP_STAMP = {2103, 1, 2, 3, 4, 6};
const Stamp MANUAL_STAMP = {1999, 12, 31, 23, 59, 58};
const Stamp MANUAL_PK_STAMP = {1995, 5, 5, 5, 5, 4};
const Stamp PROGRAM_STAMP = {2005, 3, 4, 5, 6, 8};
const Stamp PROGRAM_PK_STAMP = {1992, 2, 2, 2, 2, 2};

const Bytes README = text_bytes("QZ5 Version 5\r\nRead this first.\r\n");
const Bytes SETUP = text_bytes("setup program");

// The 300 lines cycle through 17 chapter numbers, 7020 bytes in all, so this text repeats a great
// deal, in contrast to program_bytes.
Bytes manual_text() {
  std::string text;
  for (int i = 0; i < 300; ++i) text += "Chapter " + std::to_string(i % 17) + ": using QZ5.\r\n";
  return text_bytes(text);
}
// Larger than a channel's half of the work block, and poorly packing, so that
// both the packed file and its expansion span several buffers.
const Bytes& program_bytes() {
  // The seed is fixed, and the same bytes serve as the content that is packed and as the expected
  // result of expanding it.
  static const Bytes bytes = noise_bytes(40000, 7);
  return bytes;
}

// Each member holds a complete file with its date, and layouts take copies, so a row can add to
// its layout without touching another row's files.
struct Files {
  DiskFile readme{"README.TXT", README, README_STAMP};
  DiskFile setup{"SETUPQZ.COM", SETUP, SETUP_STAMP};
  DiskFile manual_pk{"MANUAL.PK", packed_file("MANUAL.TXT", MANUAL_STAMP, manual_text()),
                     MANUAL_PK_STAMP};
};
// Built at the first call and then kept, so that MANUAL.PK is packed only once for the whole
// table.
const Files& files() {
  static const Files instance;
  return instance;
}

// Diskette #1: a plain and a packed file; #2: the setup program.
Layout basic_layout() {
  // Drive B: and both hard disks stay empty; rows that need more start from this layout and add to
  // it.
  Layout layout;
  layout.a1 = {files().readme, files().manual_pk};
  layout.a2 = {files().setup};
  return layout;
}

// ---- expectations -----------------------------------------------------

// A text that stands on the screen when the installer asks for key `at`.
struct ScreenText {
  // Counted from 0, so it equals the number of keys already taken. With "<Enter><Enter>xy", 0 is
  // the source field, 1 the destination field, 2 the prompt for diskette #1 and 3 that for #2.
  size_t at;
  // All 1-based, with both end columns included. Blanks at either end of the span are trimmed
  // before comparing, so `text` must not have them.
  int row, from, to;
  std::string text;
};
// Takes in the full width of the message row; since the span is trimmed, the expected text need
// not say where in the row the message starts.
ScreenText message_at(size_t at, std::string text) {
  return {at, 22, 3, 78, std::move(text)};
}
// The field is two columns wide, just enough for a letter and its colon. A letter alone is
// expected without a trailing blank.
ScreenText source_at(size_t at, std::string text) {
  return {at, 11, 47, 48, std::move(text)};
}
// The span is 33 columns, one more than the longest path in the table (32 characters), so a
// surplus character right after the path would show up.
ScreenText destination_at(size_t at, std::string text) {
  return {at, 17, 34, 66, std::move(text)};
}

// One file that must stand in the destination directory after the run. Name, content, date and
// attributes are all checked.
struct InstalledFile {
  std::string name;
  Bytes bytes;
  Stamp stamp;  // AT_RUN: the time at which the run wrote it
  uint8_t attributes;
};
// A marker rather than a date: where the runner meets it, it checks that the file's time falls
// within the run instead of comparing for equality.
const Stamp AT_RUN = {};

// What the basic diskettes give.
std::vector<InstalledFile> basic_installed() {
  // MANUAL.PK does not appear under its own name: it arrives expanded, with the name and stamp
  // from its header. Attributes are ATTR_ARCHIVE for plain and packed files alike.
  return {
      {"MANUAL.TXT", manual_text(), MANUAL_STAMP, ATTR_ARCHIVE},
      {"README.TXT", README, README_STAMP, ATTR_ARCHIVE},
      {"SETUPQZ.COM", SETUP, SETUP_STAMP, ATTR_ARCHIVE},
  };
}

// One row of the table. The rows use designated initializers, which must follow the order of these
// members; members with a default may be left out.
struct Scenario {
  std::string name;
  std::function<Layout()> layout;
  std::vector<std::string> args = {};
  std::string keys;
  std::vector<ScreenText> screen = {};
  // When this is empty the runner skips the directory check and does not look at `installed`; such
  // rows rely on `absent` instead.
  std::string destination = {};  // the DOS directory that must hold exactly `installed`
  std::vector<InstalledFile> installed = {};
  // The started program's arguments, its path first; none: install_run
  // returns -1 because no setup program could be started.
  std::optional<std::vector<std::string>> chained = std::nullopt;
  std::vector<std::string> absent = {};  // DOS paths that must not exist afterwards
  // The default fits a run that passes both diskette prompts. Rows that end before the first
  // prompt expect 0, and the row with one failure message expects 3.
  size_t beeps = 2;
};

// The path is the destination as it stands in the field after any correction, followed by the
// program's name in lower case. The runner expects it both as the first argument and as the DOS
// path of the chained program.
std::vector<std::string> setup_args(const std::string& path) {
  return {path, "/noe"};
}

// 26 characters. With "C:\\" before it and "\\D" after it the path has 31, which fills the
// destination field.
const std::string LONG_DIRECTORY = "AAAAAAAA\\BBBBBBBB\\CCCCCCCC";

// In a key script a name in angle brackets is one key and any other character is one key. In
// "<Enter>g:\\x<Ctrl-End><Enter>xy", key wait 6 follows the first Enter, four characters and
// Ctrl-End, so the field still shows "g:\\x"; wait 7 follows the second Enter and shows the
// corrected "C:\\x".
std::vector<Scenario> scenarios() {
  return {
      {.name = "Defaults",
       .layout =
           [] {
             Layout layout = basic_layout();
             // A read-only file on the diskette is copied; the copy is not
             // read-only.
             layout.a1.push_back({"LOCKED.TXT", text_bytes("locked"), README_STAMP, true});
             return layout;
           },
       .keys = "<Enter><Enter>xy",
       .screen = {message_at(0, SOURCE_PROMPT), source_at(0, "A:"), destination_at(0, "C:\\QZ5"),
                  message_at(1, DESTINATION_PROMPT), message_at(2, diskette_prompt(1, "A:")),
                  message_at(3, diskette_prompt(2, "A:"))},
       .destination = "C:\\QZ5",
       .installed =
           [] {
             auto installed = basic_installed();
             // The position in the list does not matter, as the runner sorts the names before it
             // compares them.
             installed.push_back({"LOCKED.TXT", text_bytes("locked"), README_STAMP, ATTR_ARCHIVE});
             return installed;
           }(),
       .chained = setup_args("C:\\QZ5\\setupqz.com")},

      {.name = "ArgumentGivesTheDestination",
       .layout = basic_layout,
       .args = {"D:\\APPS"},
       .keys = "<Enter><Enter>xy",
       .screen = {destination_at(0, "D:\\APPS"), destination_at(2, "D:\\APPS")},
       .destination = "D:\\APPS",
       .installed = basic_installed(),
       .chained = setup_args("D:\\APPS\\setupqz.com")},

      {.name = "DriveBeyondFBecomesC",
       .layout = basic_layout,
       .keys = "<Enter>g:\\x<Ctrl-End><Enter>xy",
       .screen = {destination_at(6, "g:\\x"), destination_at(7, "C:\\x"),
                  message_at(7, diskette_prompt(1, "A:"))},
       .destination = "C:\\X",
       .installed = basic_installed(),
       .chained = setup_args("C:\\x\\setupqz.com")},

      {.name = "MissingColonIsInserted",
       .layout = basic_layout,
       .keys = "<Enter>D\\QZ<Ctrl-End><Enter>xy",
       .screen = {destination_at(7, "D:\\QZ")},
       .destination = "D:\\QZ",
       .installed = basic_installed(),
       .chained = setup_args("D:\\QZ\\setupqz.com")},

      {.name = "RootIsCutToTheDrive",
       .layout = basic_layout,
       .keys = "<Enter>C:\\<Ctrl-End><Enter>xy",
       .screen = {destination_at(6, "C:\\"), message_at(6, diskette_prompt(1, "A:"))},
       .destination = "C:",
       .installed = basic_installed(),
       .chained = setup_args("C:\\setupqz.com")},

      {.name = "SourceOtherThanABecomesA",
       .layout = basic_layout,
       .keys = "X<Ctrl-End><Enter><Enter>xy",
       .screen = {source_at(2, "X"), source_at(3, "A"), message_at(3, DESTINATION_PROMPT),
                  message_at(4, diskette_prompt(1, "A:"))},
       .destination = "C:\\QZ5",
       .installed = basic_installed(),
       .chained = setup_args("C:\\QZ5\\setupqz.com")},

      {.name = "SourceBGetsItsColon",
       .layout =
           [] {
             Layout layout;
             // A decoy in drive A:. Were the installer to read A: despite the typed "b", WRONG.TXT
             // would turn up in the destination and the list of names would not match.
             layout.a1 = {{"WRONG.TXT", text_bytes("not this drive"), README_STAMP}};
             // The same files as the basic diskettes, only in the other drive, so
             // basic_installed() still describes the result. The field shows "b" at key wait 3 and
             // the prompt says "b:" at wait 4, after the destination has been accepted.
             layout.b1 = {files().readme, files().manual_pk};
             layout.b2 = {files().setup};
             return layout;
           },
       .keys = "b<Ctrl-End><Enter><Enter>xy",
       .screen = {source_at(3, "b"), message_at(4, diskette_prompt(1, "b:")),
                  message_at(5, diskette_prompt(2, "b:"))},
       .destination = "C:\\QZ5",
       .installed = basic_installed(),
       .chained = setup_args("C:\\QZ5\\setupqz.com")},

      {.name = "FillingTheSourceFieldMovesOn",
       .layout = basic_layout,
       .keys = "a:<Enter>xy",
       .screen = {source_at(2, "a:"), message_at(2, DESTINATION_PROMPT),
                  message_at(3, diskette_prompt(1, "a:"))},
       .destination = "C:\\QZ5",
       .installed = basic_installed(),
       .chained = setup_args("C:\\QZ5\\setupqz.com")},

      {.name = "EscAtOnceWithoutSetupProgram",
       .layout = basic_layout,
       .keys = "<Esc>",
       .screen = {message_at(0, SOURCE_PROMPT)},
       .chained = std::nullopt,
       .absent = {"C:\\QZ5"},
       .beeps = 0},

      {.name = "EscAtOnceStartsAnEarlierSetupProgram",
       .layout =
           [] {
             Layout layout = basic_layout();
             // Only the .EXE form exists, in the default destination, so the chained path must end
             // in "setupqz.exe". As the sole file expected there, it also shows that Esc copied
             // nothing from the diskettes.
             layout.c = {{"QZ5\\SETUPQZ.EXE", SETUP, SETUP_STAMP}};
             return layout;
           },
       .keys = "<Esc>",
       .destination = "C:\\QZ5",
       .installed = {{"SETUPQZ.EXE", SETUP, SETUP_STAMP, ATTR_ARCHIVE}},
       .chained = setup_args("C:\\QZ5\\setupqz.exe"),
       .beeps = 0},

      {.name = "EscInTheDestinationField",
       .layout = basic_layout,
       .keys = "<Enter>D:\\NEW<Esc>",
       .screen = {message_at(5, DESTINATION_PROMPT)},
       .chained = std::nullopt,
       .absent = {"D:\\NEW", "C:\\QZ5"},
       .beeps = 0},

      {.name = "ParentOfTheDestinationMissing",
       .layout = basic_layout,
       .keys = "<Enter>C:\\NO\\QZ5<Ctrl-End><Enter>",
       .screen = {destination_at(11, "C:\\NO\\QZ5"), message_at(11, DESTINATION_PROMPT)},
       .chained = std::nullopt,
       .absent = {"C:\\NO", "C:\\QZ5"},
       .beeps = 0},

      {.name = "EmptyDiskette",
       .layout =
           [] {
             Layout layout;
             // Diskette #1 holds nothing, yet its prompt still takes a key and the run goes on to
             // #2, from which both files must come.
             layout.a2 = {files().readme, files().setup};
             return layout;
           },
       .keys = "<Enter><Enter>xy",
       .screen = {message_at(3, diskette_prompt(2, "A:"))},
       .destination = "C:\\QZ5",
       .installed = {{"README.TXT", README, README_STAMP, ATTR_ARCHIVE},
                     {"SETUPQZ.COM", SETUP, SETUP_STAMP, ATTR_ARCHIVE}},
       .chained = setup_args("C:\\QZ5\\setupqz.com")},

      {.name = "ShortAndUnmarkedFilesAreCopied",
       .layout =
           [] {
             Layout layout;
             // None of these four may be treated as packed: each must arrive under its own name
             // with its bytes and stamp unchanged, including the one with no bytes and the one
             // with a single byte.
             layout.a1 = {{"EMPTY.DAT", {}, {1990, 1, 2, 3, 4, 6}},
                          {"ONE.DAT", {0x34}, {1991, 2, 3, 4, 5, 8}},
                          {"SWAPPED.DAT", {0x12, 0x34, 'x', 'y'}, {2000, 2, 29, 12, 0, 0}},
                          {"HALF.DAT", {0x34, 0x13, 0, 0}, {2079, 12, 31, 23, 59, 58}}};
             layout.a2 = {files().setup};
             return layout;
           },
       .keys = "<Enter><Enter>xy",
       .destination = "C:\\QZ5",
       .installed =
           {{"EMPTY.DAT", {}, {1990, 1, 2, 3, 4, 6}, ATTR_ARCHIVE},
            {"HALF.DAT", {0x34, 0x13, 0, 0}, {2079, 12, 31, 23, 59, 58}, ATTR_ARCHIVE},
            {"ONE.DAT", {0x34}, {1991, 2, 3, 4, 5, 8}, ATTR_ARCHIVE},
            {"SETUPQZ.COM", SETUP, SETUP_STAMP, ATTR_ARCHIVE},
            {"SWAPPED.DAT", {0x12, 0x34, 'x', 'y'}, {2000, 2, 29, 12, 0, 0}, ATTR_ARCHIVE}},
       .chained = setup_args("C:\\QZ5\\setupqz.com")},

      {.name = "PackedFilesTakeTheirStoredNameAndStamp",
       .layout =
           [] {
             Layout layout;
             // Ten characters, with the rest of the 17-byte field filled with zeros: a
             // well-terminated name that is refused because it names a drive.
             const char drive_name[17] = "C:EVIL.TXT";
             // All 17 bytes are letters, so the field has no terminating zero.
             const char no_terminator[17] = {'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A',
                                             'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A'};
             // Five packed files, of which two are installed: PROGRAM.PK as QZ5.EXE and HEADER.PK
             // as an empty NOTHING.DAT. The other three carry refused names. They cost no key and
             // no beep, since "xy" and the default two beeps still fit.
             layout.a1 = {
                 {"PROGRAM.PK", packed_file("QZ5.EXE", PROGRAM_STAMP, program_bytes()),
                  PROGRAM_PK_STAMP},
                 {"HEADER.PK", packed_file("NOTHING.DAT", {2103, 7, 8, 9, 10, 12}, {}),
                  PROGRAM_PK_STAMP},
                 {"BADNAME.PK", packed_file_raw_name(drive_name, PROGRAM_STAMP, README),
                  PROGRAM_PK_STAMP},
                 {"NOEND.PK", packed_file_raw_name(no_terminator, PROGRAM_STAMP, README),
                  PROGRAM_PK_STAMP},
                 {"SLASH.PK", packed_file("SUB\\X.TXT", PROGRAM_STAMP, README), PROGRAM_PK_STAMP},
             };
             // A packed file on diskette #2 as well, so that expansion is checked for both media.
             layout.a2 = {files().setup, files().manual_pk};
             return layout;
           },
       .keys = "<Enter><Enter>xy",
       .destination = "C:\\QZ5",
       .installed = {{"MANUAL.TXT", manual_text(), MANUAL_STAMP, ATTR_ARCHIVE},
                     {"NOTHING.DAT", {}, {2103, 7, 8, 9, 10, 12}, ATTR_ARCHIVE},
                     {"QZ5.EXE", program_bytes(), PROGRAM_STAMP, ATTR_ARCHIVE},
                     {"SETUPQZ.COM", SETUP, SETUP_STAMP, ATTR_ARCHIVE}},
       .chained = setup_args("C:\\QZ5\\setupqz.com")},

      {.name = "ReadOnlyDestinationFiles",
       .layout =
           [] {
             Layout layout = basic_layout();
             // Both targets exist already, read-only and with an old date. MANUAL.TXT must keep
             // its old content, date and attribute, while README.TXT gets new content. Of the keys
             // "xky", x answers prompt #1, k the failure message and y prompt #2.
             layout.c = {
                 {"QZ5\\MANUAL.TXT", text_bytes("old manual"), {1985, 1, 1, 1, 1, 2}, true},
                 {"QZ5\\README.TXT", text_bytes("old read me"), {1985, 1, 1, 1, 1, 2}, true}};
             return layout;
           },
       .keys = "<Enter><Enter>xky",
       // The packed file cannot be written over a read-only file.
       .screen = {message_at(3, "Unable to Install MANUAL.TXT!")},
       .destination = "C:\\QZ5",
       .installed =
           {{"MANUAL.TXT", text_bytes("old manual"), {1985, 1, 1, 1, 1, 2}, ATTR_READ_ONLY},
            // Copied over and read-only again, so it cannot be
            // stamped: it keeps the time of its copying.
            {"README.TXT", README, AT_RUN, ATTR_READ_ONLY},
            {"SETUPQZ.COM", SETUP, SETUP_STAMP, ATTR_ARCHIVE}},
       .chained = setup_args("C:\\QZ5\\setupqz.com"),
       .beeps = 3},

      {.name = "EscAtADiskettePromptGoesOn",
       .layout = basic_layout,
       .keys = "<Enter><Enter><Esc><Esc>",
       .screen = {message_at(3, diskette_prompt(2, "A:"))},
       .destination = "C:\\QZ5",
       .installed = basic_installed(),
       .chained = setup_args("C:\\QZ5\\setupqz.com")},

      {.name = "TabAndUpSwitchFields",
       .layout = basic_layout,
       .keys = "<Tab>D:\\TAB<Ctrl-End><Tab><Up><Up><Enter><Enter>xy",
       .screen = {message_at(0, SOURCE_PROMPT), message_at(1, DESTINATION_PROMPT),
                  message_at(9, SOURCE_PROMPT), message_at(10, DESTINATION_PROMPT),
                  message_at(11, SOURCE_PROMPT), message_at(12, DESTINATION_PROMPT),
                  destination_at(12, "D:\\TAB"), message_at(13, diskette_prompt(1, "A:"))},
       .destination = "D:\\TAB",
       .installed = basic_installed(),
       .chained = setup_args("D:\\TAB\\setupqz.com")},

      {.name = "TypingAllOfTheDestinationReturnsToTheSource",
       .layout =
           [] {
             Layout layout = basic_layout();
             // KEEP.TXT is there to make its directory exist. The installer creates the last level
             // of the destination, but the run fails when the parent is missing, as the row with
             // "C:\\NO\\QZ5" shows.
             layout.c = {{LONG_DIRECTORY + "\\KEEP.TXT", README, README_STAMP}};
             return layout;
           },
       .keys = "<Enter>C:\\" + LONG_DIRECTORY + "\\D<Enter><Enter>xy",
       .screen = {message_at(32, SOURCE_PROMPT),
                  destination_at(32, "C:\\" + LONG_DIRECTORY + "\\D"),
                  message_at(33, DESTINATION_PROMPT), message_at(34, diskette_prompt(1, "A:"))},
       .destination = "C:\\" + LONG_DIRECTORY + "\\D",
       .installed = basic_installed(),
       .chained = setup_args("C:\\" + LONG_DIRECTORY + "\\D\\setupqz.com")},

      {.name = "LongArgumentIsCutToTheField",
       .layout =
           [] {
             Layout layout;
             // The argument ends in "\\YZ0123456789" but is cut to 31 characters, the last of them
             // Y. The setup program lies in the directory with the cut name, so it is found only
             // if the cut path is the one in use.
             layout.d = {{"ABCDEFGH\\IJKLMNOP\\QRSTUVWX\\Y\\SETUPQZ.COM", SETUP, SETUP_STAMP}};
             return layout;
           },
       .args = {"D:\\ABCDEFGH\\IJKLMNOP\\QRSTUVWX\\YZ0123456789"},
       .keys = "<Esc>",
       .screen = {destination_at(0, "D:\\ABCDEFGH\\IJKLMNOP\\QRSTUVWX\\Y")},
       .destination = "D:\\ABCDEFGH\\IJKLMNOP\\QRSTUVWX\\Y",
       .installed = {{"SETUPQZ.COM", SETUP, SETUP_STAMP, ATTR_ARCHIVE}},
       .chained = setup_args("D:\\ABCDEFGH\\IJKLMNOP\\QRSTUVWX\\Y\\setupqz.com"),
       .beeps = 0},

      {.name = "LongestDestinationKeepsWholePaths",
       .layout =
           [] {
             Layout layout;
             // Names of the full 8+3 length, one plain and one stored in a packed header. With the
             // 32-character destination and a backslash, each makes a path of 45 characters, which
             // must not be cut.
             layout.a1 = {{"LONGNAME.TXT", README, README_STAMP},
                          {"LONGNAME.PK", packed_file("LONGNAME.BIN", MANUAL_STAMP, manual_text()),
                           MANUAL_PK_STAMP}};
             layout.a2 = {files().setup};
             layout.d = {{LONG_DIRECTORY + "\\KEEP.TXT", README, README_STAMP}};
             return layout;
           },
       // 31 characters without the colon, which the fix rule inserts.
       .args = {"D\\" + LONG_DIRECTORY + "\\EF"},
       .keys = "<Enter><Enter>xy",
       .screen = {destination_at(2, "D:\\" + LONG_DIRECTORY + "\\EF")},
       .destination = "D:\\" + LONG_DIRECTORY + "\\EF",
       .installed = {{"LONGNAME.BIN", manual_text(), MANUAL_STAMP, ATTR_ARCHIVE},
                     {"LONGNAME.TXT", README, README_STAMP, ATTR_ARCHIVE},
                     {"SETUPQZ.COM", SETUP, SETUP_STAMP, ATTR_ARCHIVE}},
       .chained = setup_args("D:\\" + LONG_DIRECTORY + "\\EF\\setupqz.com")},
  };
}

// GoogleTest finds this overload through the argument's namespace and prints the row's name in
// place of a dump of the struct's bytes.
void PrintTo(const Scenario& scenario, std::ostream* out) {
  *out << scenario.name;
}

// Holds no state of its own; each row builds its own PC in the test body, so nothing installed by
// one row is seen by another.
class InstallerScenario : public testing::TestWithParam<Scenario> {};

// Builds the PC, runs the script to its end and only then checks everything from the recorded
// result and the drives. EXPECT lets the later checks go on; ASSERT stands where the next
// statement would index or dereference something that may not be there.
TEST_P(InstallerScenario, Runs) {
  const Scenario& scenario = GetParam();
  InstallerPc pc(scenario.layout());
  // Taken right before and after the run, to bound the time of files marked AT_RUN.
  const std::time_t started = std::time(nullptr);
  const RunResult result = pc.run(scenario.args, scenario.keys);
  const std::time_t ended = std::time(nullptr);

  // Keys left over mean that the installer asked less often than the row assumes, for example
  // because it ended early.
  EXPECT_EQ(result.keys_left, 0u);
  // The installer may only read the diskettes: a changed date or attribute counts as much as
  // changed content.
  EXPECT_EQ(result.diskettes_after, result.diskettes_before);
  EXPECT_EQ(result.beeps, scenario.beeps);

  for (const ScreenText& expected : scenario.screen) {
    ASSERT_LT(expected.at, result.screens.size()) << "no key wait " << expected.at;
    EXPECT_EQ(screen_span(result.screens[expected.at], expected.row, expected.from, expected.to),
              expected.text)
        << "row " << expected.row << " at key wait " << expected.at;
  }

  if (scenario.chained) {
    ASSERT_EQ(result.end, RunResult::End::chained);
    ASSERT_FALSE(result.chain_attempts.empty());
    // The last attempt is the one that ended the run; any before it were tried without success, so
    // only this one is compared.
    EXPECT_EQ(result.chain_attempts.back().args, *scenario.chained);
    EXPECT_EQ(result.chain_attempts.back().dos_path, scenario.chained->front());
  } else {
    EXPECT_EQ(result.end, RunResult::End::returned);
    EXPECT_EQ(result.status, -1);
    EXPECT_TRUE(result.chain_attempts.empty());
  }

  if (!scenario.destination.empty()) {
    std::vector<std::string> names;
    for (const InstalledFile& file : scenario.installed) names.push_back(file.name);
    std::sort(names.begin(), names.end());
    // Compares whole lists, so a surplus file fails the row just as a missing one does.
    EXPECT_EQ(pc.list(scenario.destination), names);
    for (const InstalledFile& file : scenario.installed) {
      // The backslash is added here, which is why the row that installs into the root gives its
      // destination as "C:" and not "C:\\".
      const std::string path = scenario.destination + "\\" + file.name;
      const auto found = pc.find(path);
      ASSERT_TRUE(found) << path;
      EXPECT_EQ(found->bytes, file.bytes) << path;
      if (file.stamp == AT_RUN) {
        const std::time_t written = qz5test::local_time(found->stamp);
        // The two seconds of slack cover the coarse DOS time: a file written at 10:00:05 is
        // stamped 10:00:04, which may lie before `started`.
        EXPECT_GE(written, started - 2) << path;
        EXPECT_LE(written, ended + 2) << path;
      } else {
        EXPECT_EQ(found->stamp, file.stamp) << path;
      }
      EXPECT_EQ(found->attributes, file.attributes) << path;
    }
  }
  for (const std::string& path : scenario.absent) EXPECT_FALSE(pc.exists(path)) << path;
}

// The row's name becomes part of the test's name, as in Table/InstallerScenario.Runs/Defaults.
// GoogleTest therefore needs names that are unique and made of letters and digits, without blanks
// or hyphens.
INSTANTIATE_TEST_SUITE_P(Table, InstallerScenario, testing::ValuesIn(scenarios()),
                         [](const testing::TestParamInfo<Scenario>& row) {
                           return row.param.name;
                         });

}  // namespace
}  // namespace qz5test
