// `qz5-pack list`: a diskette as the installer will see it, from a floppy
// image, a folder and a set's output folder, as a table and as JSON.
#include <gtest/gtest.h>

#include "image_support.h"

namespace qz5test {
namespace {

namespace fs = std::filesystem;

// The seconds are even because a DOS directory entry keeps time in steps of two seconds: 46 comes
// back as 46, so the rows below can hold the same figure.
const When JUNE_1989{1989, 6, 15, 14, 30, 46};

Bytes text(const std::string& s) {
  return {s.begin(), s.end()};
}

// A 25-byte header with the name and the stamp bytes, and a stream after it.
Bytes packed_header(const std::string& name, const Bytes& stamp, const Bytes& stream = {}) {
  // The layout is 2 magic bytes, 17 of name and 6 of stamp, 25 in all. The stamp runs hour,
  // minute, second, month, day, year.
  Bytes bytes = {0x34, 0x12};
  // Zeros fill the field behind the name. The name must be no longer than 17 characters, as the
  // copy below does not check the room.
  Bytes field(17, 0);
  std::copy(name.begin(), name.end(), field.begin());
  bytes.insert(bytes.end(), field.begin(), field.end());
  bytes.insert(bytes.end(), stamp.begin(), stamp.end());
  bytes.insert(bytes.end(), stream.begin(), stream.end());
  return bytes;
}

// Each test gets a folder of its own, in which it builds its diskettes. The packed files come from
// the tool under test, so the tests follow its real output rather than bytes written down here.
class ListTool : public ::testing::Test {
 protected:
  // The packed form of text made by qz5-pack itself.
  Bytes packed(const std::string& content, const std::string& name, const std::string& method) {
    // The source and the result have fixed names here, so each call overwrites the ones before it;
    // the bytes are handed back, not a path.
    write_file(dir_ / "source", content);
    const fs::path out = dir_ / "packed";
    // Without --force the tool refuses an output that exists, so a second call in one test would
    // fail if the last result still lay here.
    fs::remove(out);
    // The stamp ends in an odd second on purpose: 11:15:31 is stored as 11:15:30, which is what
    // the rows expect.
    const ToolRun run = run_pack({"pack", (dir_ / "source").string(), out.string(), "--name", name,
                                  "--stamp", "1995-08-24 11:15:31", "--method", method});
    // EXPECT and not ASSERT, because ASSERT leaves with a plain return and this function returns a
    // value.
    EXPECT_EQ(run.status, 0) << run.err;
    return read_file(out);
  }
  ToolRun list(const std::vector<std::string>& paths) {
    std::vector<std::string> args = {"list"};
    args.insert(args.end(), paths.begin(), paths.end());
    return run_pack(args);
  }
  TempDir dir_;
};

TEST_F(ListTool, AnImageShowsWhatIsInstalledAndWhatIsPassedOverWithItsSpace) {
  // Long runs on both sides of a single letter give run-length coding something to shorten, so its
  // traces can be told from plain lzw.
  const std::string runs = std::string(400, 'a') + "b" + std::string(400, 'c');
  const Bytes lzw = packed("Welcome.\r\n", "WELCOME.TXT", "lzw");
  const Bytes rle = packed(runs, "RUNS.TXT", "rle");
  const Bytes lzw_rle = packed(runs, "CODED.TXT", "lzw-rle");
  // Cut within a code: two codes fill three bytes.
  Bytes cut = packed(std::string(3000, 'q') + "the end", "CUT.TXT", "lzw");
  // If the packed file were shorter than 35 bytes, the resize would pad it with zeros instead of
  // cutting it.
  ASSERT_GT(cut.size(), 25u + 10u);
  // Ten bytes of stream hold six codes of a byte and a half in nine bytes, and half a code in the
  // tenth. On a run of one letter each LZW code stands for one letter more than the last, so six
  // codes give 1+2+3+4+5+6 = 21 bytes, the figure in the row below.
  cut.resize(25 + 10);
  // Cut inside its stamp, its stored name whole.
  Bytes cut_header = packed_header("C.TXT", {0, 0, 0, 1, 1, 95});
  // 22 bytes are the magic, the name field and three bytes of stamp: hour, minute and second are
  // there, month, day and year are gone.
  cut_header.resize(22);
  // The entries are name, content, time and attributes. Seven of the files are to be installed,
  // some with a warning; HIDDEN.TXT, SYSTEM.SYS, MAGIC.BIN and BAD.QZ are passed over, as is SUB,
  // the folder that SUB/X.TXT brings with it. That makes the twelve root entries counted at the
  // end.
  make_image(
      dir_ / "d.img", 360,
      {{"README.TXT", text("read me\r\n"), JUNE_1989, "+r"},
       {"WELCOME.QZ", lzw, JUNE_1989, ""},
       {"RLE.QZ", rle, JUNE_1989, ""},
       {"CODED.QZ", lzw_rle, JUNE_1989, ""},
       {"CUT.QZ", cut, JUNE_1989, ""},
       {"STAMP.QZ", packed_header("STAMP.TXT", {115, 45, 110, 111, 116, 145}), JUNE_1989, ""},
       {"HIDDEN.TXT", text("h"), JUNE_1989, "+h"},
       {"SYSTEM.SYS", text("s"), JUNE_1989, "+s"},
       {"SUB/X.TXT", text("x"), JUNE_1989, ""},
       {"MAGIC.BIN", Bytes{0x34, 0x12}, JUNE_1989, ""},
       {"CUTHEAD.QZ", cut_header, JUNE_1989, ""},
       {"BAD.QZ", packed_header("C:X", {0, 0, 0, 1, 1, 95}), JUNE_1989, ""}});
  const ToolRun run = list({(dir_ / "d.img").string()});
  // Damaged or skipped files are findings, not failures: the status stays 0 as long as the
  // diskette itself can be read.
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& out = run.out;
  // Each row is looked for by itself, so their order is not checked. A row stops after the stamp
  // where the packed size depends on the packer; for WELCOME.QZ that size is measured and padded
  // on the left to nine columns. The closing figures follow from one another: 354 clusters less 13
  // leave 341, and 112 root entries less 12 leave 100.
  const std::string rows[] = {
      (dir_ / "d.img").string() + ": a floppy image of 360 KB\n",
      "  README.TXT   plain   README.TXT   1989-06-15 14:30:46         9         9\n",
      "  WELCOME.QZ   packed  WELCOME.TXT  1995-08-24 11:15:30 " +
          std::string(9 - std::to_string(lzw.size()).size(), ' ') + std::to_string(lzw.size()) +
          "        10\n",
      "  STAMP.QZ     packed  STAMP.TXT    invalid                    25         0\n",
      "    the stored stamp is invalid: no year DOS keeps: year 2145, month 111, day\n"
      "      116, 115:45:110\n",
      "  RLE.QZ       packed  RUNS.TXT     1995-08-24 11:15:30 ",
      "    its stream is not lzw as qz5-pack packs it (packed with --method rle?): it\n"
      "      installs wrong\n",
      "  CODED.QZ     packed  CODED.TXT    1995-08-24 11:15:30 ",
      "    it expands to run-length coded bytes (packed with --method lzw-rle?): it\n"
      "      installs still coded\n",
      "    it is cut short: its stream ends 10 bytes in, within or just after a code;\n"
      "      it installs only the 21 bytes before the cut\n",
      "  passed over by the installer:\n",
      "  HIDDEN.TXT: hidden: the installer's scan skips hidden files\n",
      "  SYSTEM.SYS: a system file: the installer's scan skips system files\n",
      "  SUB: a subdirectory: the installer takes files of the root only\n",
      "  MAGIC.BIN: cut short: it begins as a packed file, but holds 2 bytes, less than\n"
      "    the 25-byte header of a packed file\n",
      "  CUTHEAD.QZ   packed  C.TXT        invalid                    22         0\n"
      "    it is cut short: it holds 22 bytes, less than the 25-byte header of a packed\n"
      "      file, so no stamp of its own\n",
      "  BAD.QZ: a damaged header: it begins as a packed file, but its stored name\n"
      "    \"C:X\" is refused\n",
      // Twelve root entries, each file and the subdirectory a cluster of 1 KB,
      // X.TXT in it one more.
      "  7 files to install; 13 KB used, 341 KB free\n",
      "  clusters of 1024 bytes: 13 of 354 used, 341 free\n",
      "  root entries: 12 of 112 used, 100 free\n",
  };
  for (const std::string& row : rows) EXPECT_NE(out.find(row), std::string::npos) << row << out;
  // A header that is cut short is read as if FFh bytes followed, so MAGIC.BIN and CUTHEAD.QZ would
  // show such bytes if the tool printed what lies past the cut.
  EXPECT_EQ(out.find('\xFF'), std::string::npos);
  // Steps from one newline to the next and measures the text between them; at most 80 columns are
  // allowed, which is why the long remarks above are wrapped.
  for (size_t at = 0, end; at < out.size(); at = end + 1) {
    end = out.find('\n', at);
    EXPECT_LE(end - at, 80u) << out.substr(at, end - at);
  }
}

// A host folder can hold names that no floppy image could, so this covers the reasons for passing
// over a file that come from its name.
TEST_F(ListTool, AFolderShowsTheNamesDosCannotSee) {
  const fs::path disk = dir_ / "disk";
  fs::create_directories(disk / "DOCS");
  write_file(disk / "README.TXT", std::string("read me"));
  write_file(disk / ".profile", std::string("dot"));
  write_file(disk / "Long name.txt", std::string("long"));
  write_file(disk / "PIPE|X.TXT", std::string("pipe"));
  // DOS goes by the part before the dot, so AUX.TXT still means the device AUX.
  write_file(disk / "AUX.TXT", std::string("device"));
  // README.TXT is the one file whose row shows a date, so the others can keep the time of the run.
  set_file_time(disk / "README.TXT", JUNE_1989);
  // A folder has no capacity of its own; --format says which diskette its free space is counted
  // against.
  const ToolRun run = run_pack({"list", disk.string(), "--format", "720"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Three names take a cluster and a root entry each, so 713 - 3 = 710 KB and 112 - 3 = 109
  // entries stay free. The names that DOS does not see are listed but cost nothing.
  const std::string rows[] = {
      disk.string() + ": a folder, counted as on 720 KB\n",
      "  README.TXT   plain   README.TXT   1989-06-15 14:30:46         7         7\n",
      "  DOCS: a subdirectory: the installer takes files of the root only\n",
      "  .profile: a dot file: no DOS name, DOS does not see it\n",
      "  AUX.TXT: a DOS device name: DOS opens the device instead\n",
      "  Long name.txt: not an 8.3 name: DOS does not see it\n",
      "  PIPE|X.TXT: a name DOS cannot have: DOS does not see it\n",
      // What DOS sees takes space: README.TXT, DOCS and AUX.TXT.
      "  1 file to install; 3 KB used, 710 KB free\n",
      "  root entries: 3 of 112 used, 109 free\n",
  };
  for (const std::string& row : rows) {
    EXPECT_NE(run.out.find(row), std::string::npos) << row << run.out;
  }
}

TEST_F(ListTool, ASetsOutputFolderListsItsImagesAndJsonIsForScripts) {
  write_file(dir_ / "README.TXT", std::string("read me"));
  write_file(dir_ / "SETUPQZ.COM", std::string("setup"));
  // The second line keeps three names apart: the source SETUPQZ.COM, the diskette's SETUP.QZ and
  // the stored name, which comes from the source when stored= is not given. Five bytes grow when
  // packed, as the header alone takes 25, and the line carries may-grow. Its date= has no time=,
  // which gives midnight.
  write_file(dir_ / "set.txt", std::string("format 720\n1 plain README.TXT date=1989-06-15 "
                                           "time=14:30:46\n2 packed SETUPQZ.COM as=SETUP.QZ "
                                           "may-grow date=2001-02-03\n"));
  const fs::path out = dir_ / "out";
  ASSERT_EQ(run_pack({"diskettes", (dir_ / "set.txt").string(), out.string()}).status, 0);
  // The path is the output folder of the set, yet the table must be about the images in it, not
  // about the folder taken as a diskette.
  const ToolRun table = list({out.string()});
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_NE(table.out.find((out / "disk1.img").string() + ": a floppy image of 720 KB"),
            std::string::npos)
      << table.out;
  EXPECT_NE(table.out.find((out / "disk2.img").string()), std::string::npos) << table.out;

  const ToolRun json = run_pack({"list", "--json", (out / "disk2.img").string()});
  ASSERT_EQ(json.status, 0) << json.err;
  // These are pieces of the raw text, so they also fix the order of the keys and the blanks
  // between them. SETUP.QZ takes a single 1024-byte cluster, and installed_size is the 5 bytes it
  // expands to, not its packed size.
  const std::string fields[] = {
      "{\"diskettes\": [",
      "\"path\": \"" + (out / "disk2.img").string() + "\", \"kind\": \"image\", \"format_kb\": 720",
      "\"cluster_bytes\": 1024, \"clusters\": 713, \"clusters_used\": 1, \"root_entries\": 112, "
      "\"root_entries_used\": 1",
      "{\"name\": \"SETUP.QZ\", \"kind\": \"packed\", \"stored_name\": \"SETUPQZ.COM\", "
      "\"installs_as\": \"SETUPQZ.COM\", \"installed_date\": \"2001-02-03 00:00:00\"",
      "\"installed_size\": 5, \"read_only\": false, \"problem\": null}",
      "\"passed_over\": []",
  };
  for (const std::string& field : fields) {
    EXPECT_NE(json.out.find(field), std::string::npos) << field << "\n" << json.out;
  }
}

TEST_F(ListTool, WhatCannotBeADisketteIsNamed) {
  make_image(dir_ / "d.img", 720, {{"README.TXT", text("x"), JUNE_1989, ""}});
  const Bytes whole = read_file(dir_ / "d.img");
  // A 720 KB image has 737,280 bytes, so 100,000 of them are a sound beginning with most of the
  // diskette gone.
  write_file(dir_ / "cut.img", Bytes(whole.begin(), whole.begin() + 100000));
  // The first path exists but is too short; the second is not created at all.
  const struct {
    fs::path path;
    std::string told;
  } cases[] = {
      {dir_ / "cut.img", (dir_ / "cut.img").string() + ": truncated"},
      {dir_ / "none", (dir_ / "none").string() + ": neither a diskette folder nor a floppy image"},
  };
  for (const auto& c : cases) {
    const ToolRun run = list({c.path.string()});
    EXPECT_EQ(run.status, 1);
    // rfind with position 0 can match at the very start only, so the message has to begin with the
    // tool's name and the path.
    EXPECT_EQ(run.err.rfind("qz5-pack: " + c.told, 0), 0u) << run.err;
  }
}

}  // namespace
}  // namespace qz5test
