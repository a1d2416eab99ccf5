// What `qz5-pack diskettes` refuses, with a clear message, before anything
// is written: faulty manifests, missing sources, names the installer would
// refuse, clashes, diskettes that are full, and files that the installer
// would not install as they are.
#include <gtest/gtest.h>

#include "image_support.h"

namespace qz5test {
namespace {

namespace fs = std::filesystem;

// Every test starts with the same set of sources and no output folder. The manifest is written
// beside the sources as list.txt, and relative names in it are looked up from there.
class ManifestCheck : public ::testing::Test {
 protected:
  // Checks in here are EXPECTs: ASSERT needs a plain return, which a constructor does not allow
  // it.
  ManifestCheck() {
    write_file(dir_ / "README.TXT", std::string("read me"));
    write_file(dir_ / "OTHER.TXT", std::string("other"));
    // Plain sources that read as packed files: the magic alone, and files
    // packed with the methods the installer does not expand.
    write_file(dir_ / "MAGIC.BIN", Bytes{0x34, 0x12});
    // Two runs of 300 around five other letters, 605 bytes, so that run-length coding has an
    // effect the tool can recognise.
    write_file(dir_ / "RUNS.TXT", std::string(300, 'r') + "unrun" + std::string(300, 's'));
    // The files are named for their method, as in lzw-rle.QZ. No --name is given, so each one
    // stores RUNS.TXT; the case in which LZW.QZ and RUNS.TXT clash rests on that.
    for (const std::string method : {"rle", "lzw-rle", "lzw"}) {
      const ToolRun run = run_pack({"pack", (dir_ / "RUNS.TXT").string(),
                                    (dir_ / (method + ".QZ")).string(), "--method", method});
      EXPECT_EQ(run.status, 0) << run.err;
    }
    // A whole header of 25 bytes without a stream. Its last six bytes read 0:0:0, month 2, day 30,
    // year 95, and February has no 30th.
    write_file(dir_ / "STAMP.QZ", Bytes{0x34, 0x12, 'S', '.', 'T', 'X', 'T', 0, 0, 0, 0,  0, 0,
                                        0,    0,    0,   0,   0,   0,   0,   0, 0, 2, 30, 95});
    // Cut after its stored name, inside its stamp.
    write_file(dir_ / "CUT.QZ", Bytes{0x34, 0x12, 'C', '.', 'T', 'X', 'T', 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, 0, 0, 0, 0, 2});
    // resize_file works on a file that exists, so one byte is written first.
    write_file(dir_ / "HUGE.BIN", std::string("x"));
    // 2^32 is 4,294,967,296, one byte more than the most a DOS file can hold.
    fs::resize_file(dir_ / "HUGE.BIN", uint64_t{1} << 32);  // sparse
    fs::create_directory(dir_ / "docs");
    write_file(dir_ / "docs" / "A.TXT", std::string("a"));
    // This name cannot stand on a diskette, so a line that takes in the whole folder or *.txt is
    // refused because of it, while docs/A.TXT passes.
    write_file(dir_ / "docs" / "Long name.txt", std::string("long"));
  }
  // Runs the manifest; gives the error output, or fails when it was taken.
  std::string refusal(const std::string& manifest, const std::vector<std::string>& extra = {}) {
    // The same file is rewritten on every call, so a test can try many manifests in turn.
    write_file(dir_ / "list.txt", manifest);
    std::vector<std::string> args = {"diskettes", (dir_ / "list.txt").string(), out_.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    const ToolRun run = run_pack(args);
    EXPECT_NE(run.status, 0) << "taken: " << manifest;
    // This holds only if out_ had no image before the call. A test that has built a set with
    // taken() must clear the folder before it comes here.
    EXPECT_FALSE(fs::exists(out_ / "disk1.img")) << manifest;
    return run.err;
  }
  // Gives the outcome as well as checking it, so a caller can stop with ASSERT_TRUE when later
  // lines read the files made.
  bool taken(const std::string& manifest, const std::string& format) {
    write_file(dir_ / "list.txt", manifest);
    const ToolRun run =
        run_pack({"diskettes", (dir_ / "list.txt").string(), out_.string(), "--format", format});
    EXPECT_EQ(run.status, 0) << run.err;
    return run.status == 0;
  }
  TempDir dir_;
  // Members are set up in the order they are declared, so this line has to stay below dir_. The
  // folder is only named here, not created.
  fs::path out_ = dir_ / "out";
};

TEST_F(ManifestCheck, RefusesFaultyLinesNamingTheLine) {
  struct Case {
    std::string manifest;
    std::string told;
  } cases[] = {
      // a missing source
      {"1 plain README.TXT\n1 plain GONE.TXT\n",
       "list.txt:2: " + (dir_ / "GONE.TXT").string() + " is missing"},
      {"1 plain . as=X.TXT\n", "list.txt:1: as= names one file; . stands for many"},
      // stored names the installer refuses
      {"1 packed README.TXT stored=\n",
       "list.txt:1: the stored name \"\" is refused: the name is empty"},
      {"1 packed README.TXT stored=ABCDEFGH.TXTX\n", "more than 12 characters"},
      {"1 packed README.TXT stored=ABCDEFGHI.TX\n", "not a DOS 8.3 name"},
      {"1 packed README.TXT stored=A:READ.ME\n", "drive or directory part"},
      {"1 packed README.TXT stored=DOC\\READ.ME\n", "drive or directory part"},
      {"1 packed README.TXT stored=DOC/READ.ME\n", "drive or directory part"},
      {"1 plain README.TXT as=NUL\n", "a DOS device"},
      {"1 plain \"../x/Read me.txt\" as=READ.TXT\n", "is missing"},
      {"1 plain \"Read me.txt\"\n", "the name on the diskette \"READ ME.TXT\" is refused"},
      // two files of one name on one diskette, and two that install as one
      {"1 plain README.TXT\n\n1 plain OTHER.TXT as=readme.txt\n",
       "list.txt:3: diskette 1 already has a file named README.TXT (line 1)"},
      {"1 plain README.TXT\n2 packed OTHER.TXT as=OTHER.QZ stored=README.TXT\n",
       "list.txt:2: installs as README.TXT, as line 1 does"},
      // the form of the lines
      {"1 zipped README.TXT\n", "list.txt:1: the kind is plain or packed"},
      {"0 plain README.TXT\n", "the installer reads two diskettes"},
      {"1 plain README.TXT\n3 plain OTHER.TXT\n",
       "list.txt:2: diskette 3: the installer reads two diskettes, #1 and #2; put the file on 1 "
       "or 2"},
      // files the installer would take for packed ones
      {"1 plain README.TXT\n1 plain MAGIC.BIN\n",
       "list.txt:2: " + (dir_ / "MAGIC.BIN").string() +
           " begins with the bytes 34 12, so the installer takes it for a packed file, and it "
           "is not one: it would not be installed. Pack the file: list it as packed"},
      {"1 plain CUT.QZ\n",
       "list.txt:1: " + (dir_ / "CUT.QZ").string() +
           " begins with the bytes 34 12, so the installer takes it for a packed file, and it "
           "holds 22 bytes, less than the 25-byte header of a packed file: it would not install "
           "as it is"},
      {"1 plain rle.QZ\n", "list.txt:1: " + (dir_ / "rle.QZ").string() +
                               " is a packed file that the installer expands wrong"},
      {"1 plain rle.QZ\n", "Repack it with --method lzw, or list the original as packed"},
      {"1 plain lzw-rle.QZ\n", "packed with --method lzw-rle?"},
      {"1 plain STAMP.QZ\n",
       "list.txt:1: " + (dir_ / "STAMP.QZ").string() +
           " is a packed file whose stored stamp is invalid (no such date: year 1995, month 2, "
           "day 30, 0:0:0): repack it with --stamp"},
      {"1 packed HUGE.BIN\n", "list.txt:1: " + (dir_ / "HUGE.BIN").string() +
                                  ": 4.0 GiB: a DOS file holds at most 4,294,967,295 bytes"},
      {"1 plain lzw.QZ\n2 plain RUNS.TXT\n",
       "list.txt: RUNS.TXT and LZW.QZ both install as RUNS.TXT"},
      // many files on one line, each checked as a single entry
      {"1 plain docs/*.DOC\n",
       "list.txt:1: " + (dir_ / "docs" / "*.DOC").string() + " matches no file"},
      {"1 plain docs/*.txt\n",
       "list.txt:1: the name on the diskette of Long name.txt \"LONG NAME.TXT\" is refused"},
      {"1 plain docs\n", "(rename the file, or give it a line of its own with as=)"},
      {"1 packed docs stored=A.TXT\n", "stored= names one file; "},
      {"1 plain d*/A.TXT\n", "only the file name may hold * or ?"},
      {"1 plain README.TXT\n1 plain docs/A.*\n1 packed docs/A.TXT as=B.QZ\n",
       "list.txt:3: installs as A.TXT, as line 2 does"},
      {"one plain README.TXT\n", "not a diskette number"},
      {"1 plain\n", "DISKETTE KIND SOURCE"},
      {"1 plain README.TXT hidden\n", "unknown option \"hidden\""},
      {"1 plain README.TXT may-grow\n", "may-grow is for packed files"},
      {"1 plain README.TXT stored=X.TXT\n", "stored= is for packed files"},
      {"1 plain README.TXT date=1989-02-30\n", "not a date"},
      {"1 plain README.TXT time=10:00:00\n", "time= goes with date="},
      {"1 plain README.TXT date=2085-01-01\n", "2085 would read back as 1985"},
      {"1 plain README.TXT date=1979-12-31\n", "outside 1980 to 2107"},
      {"1 plain README.TXT as=A.TXT as=B.TXT\n", "as= is given twice"},
      {"1 plain \"README.TXT\n", "a quote is not closed"},
      {"format 800\n1 plain README.TXT\n", "list.txt:1: the format is 360, 720, 1200 or 1440"},
      {"format 720\nformat 720\n", "the format is given twice"},
      {"# nothing\n", "names no files"},
      // bytes no name holds: said, never cut off nor written raw
      {std::string("1 plain READ\0ME.TXT\n", 19), "list.txt:1: the line holds a NUL byte"},
      {"1 plain README.TXT as=A\x1B[2J.TXT\n", "\"A\\x1B[2J.TXT\" is refused"},
      {"\xEF\xBB\xBF" "1 plain GONE.TXT\n", "list.txt:1: " + (dir_ / "GONE.TXT").string()},
  };
  for (const Case& c : cases) {
    // Names the manifest in failures raised inside refusal() too, where the loop's case is not in
    // sight.
    SCOPED_TRACE(c.manifest);
    const std::string err = refusal(c.manifest);
    EXPECT_NE(err.find(c.told), std::string::npos) << err;
    // The first newline must also be the last character, so a fault may not set off a second
    // message about the same line.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
  }
}

// Covers the gathering of faults: the order they are told in, and what happens when there are too
// many.
TEST_F(ManifestCheck, EveryFaultIsToldInOneRunUpToALimit) {
  const std::string err = refusal(
      "1 zipped README.TXT\n1 plain GONE.TXT\n1 plain README.TXT hidden\n"
      "1 plain README.TXT\n2 plain OTHER.TXT as=README.TXT\n");
  const std::string label = (dir_ / "list.txt").string();
  // The whole text is compared, so a message too many, one missing or a change of order fails
  // here. Faults found by different checks still come in the order of the lines.
  EXPECT_EQ(err, "qz5-pack: " + label + ":1: the kind is plain or packed, not \"zipped\"\n" +
                     "qz5-pack: " + label + ":2: " + (dir_ / "GONE.TXT").string() +
                     " is missing\n" + "qz5-pack: " + label +
                     ":3: unknown option \"hidden\" (as=, stored=, date=, " +
                     "time=, read-only or may-grow)\n" + "qz5-pack: " + label +
                     ":5: installs as README.TXT, as line 4 does: one would replace the other\n");

  std::string many;
  // Thirty faulty lines are ten more than the limit.
  for (int i = 0; i < 30; ++i) many += "1 zipped README.TXT\n";
  const std::string stopped = refusal(many);
  // Twenty faults and the closing remark that the tool stopped make 21 lines.
  EXPECT_EQ(std::count(stopped.begin(), stopped.end(), '\n'), 21) << stopped;
  EXPECT_NE(stopped.find(":20: the kind"), std::string::npos);
  EXPECT_EQ(stopped.find(":21: the kind"), std::string::npos);
  EXPECT_NE(stopped.find("qz5-pack: stopped after 20 faults"), std::string::npos);

  // A later check's fault on an early line comes first; the limit keeps the
  // earliest lines.
  const std::string early = refusal("1 plain GONE.TXT\n" + many);
  EXPECT_EQ(early.rfind("qz5-pack: " + label + ":1: " + (dir_ / "GONE.TXT").string() +
                            " is missing\nqz5-pack: " + label + ":2: the kind",
                        0),
            0u)
      << early;
  EXPECT_EQ(std::count(early.begin(), early.end(), '\n'), 21) << early;
  EXPECT_NE(early.find(":20: the kind"), std::string::npos);
  EXPECT_EQ(early.find(":21: the kind"), std::string::npos);
}

TEST_F(ManifestCheck, AByteOrderMarkBeforeTheFirstLineIsTaken) {
  // The literal is in two parts because a hex escape takes in every hex digit after it: written as
  // one, the 1 that begins the line would be read as part of \xBF.
  EXPECT_TRUE(taken("\xEF\xBB\xBF" "1 plain README.TXT\n", "720"));
  // Besides the image, a build leaves the files of each diskette in a folder, which is simpler to
  // look into.
  EXPECT_TRUE(fs::exists(out_ / "disk1" / "README.TXT"));
}

TEST_F(ManifestCheck, AFullDisketteIsRefusedAndOneExactlyFullIsNot) {
  // A 360 KB diskette has 354 clusters of 1 KB for files; a 720 KB one 713.
  write_file(dir_ / "FULL.BIN", Bytes(354 * 1024, 0x5A));
  // One byte is enough, as a file takes whole clusters: it costs 1 KB.
  write_file(dir_ / "SMALL.BIN", Bytes(1, 1));
  // 354 clusters of 1024 bytes are 362,496 bytes, the size of FULL.BIN, so nothing is left over.
  // An off-by-one in the check for room would show here.
  ASSERT_TRUE(taken("1 plain FULL.BIN\n", "360"));
  EXPECT_EQ(fs::file_size(out_ / "disk1" / "FULL.BIN"), 354u * 1024);
  // refusal() expects no disk1.img afterwards, and the build above has just made one.
  fs::remove_all(out_);

  // 354 clusters and 1 make 355, one more than there are. The message counts the excess in
  // clusters, so a file of 1 byte is 1024 bytes too many.
  const std::string err = refusal("1 plain FULL.BIN\n1 plain SMALL.BIN\n", {"--format", "360"});
  EXPECT_NE(err.find("diskette 1 does not fit: its files take 355 KB on a 360 KB diskette, "
                     "which holds 354 KB: 1024 bytes too many, in clusters of 1024 bytes. On it: "
                     "FULL.BIN 362496 bytes (line 1), SMALL.BIN 1 byte (line 2). Move files to "
                     "diskette 2, or make the set on a larger diskette (--format 720, or a format "
                     "line)"),
            std::string::npos)
      << err;
  EXPECT_TRUE(taken("1 plain FULL.BIN\n2 plain SMALL.BIN\n", "360"));  // one on each
}

TEST_F(ManifestCheck, QuotedSourcesMayHoldBlanks) {
  write_file(dir_ / "Read me.txt", std::string("blank"));
  // The quotes keep the blank inside the source name, as= gives a name DOS can hold and is put in
  // capitals, and the rest of the line from # on is a comment.
  ASSERT_TRUE(taken("1 plain \"Read me.txt\" as=readme2.txt  # quoted\n", "720"));
  EXPECT_EQ(read_file(out_ / "disk1" / "README2.TXT"), Bytes({'b', 'l', 'a', 'n', 'k'}));
}

// A DOS root folder has a fixed number of entries, so a diskette can be full with most of its
// space free.
TEST_F(ManifestCheck, ARootFolderHoldsOnlySoManyFiles) {
  std::string manifest = "format 720\n";
  // 113 files of one byte need 113 of the 713 clusters, so space is no obstacle; the root folder's
  // 112 entries are one too few.
  for (int i = 0; i < 113; ++i) {
    const std::string name = "F" + std::to_string(i) + ".TXT";
    write_file(dir_ / name, std::string("x"));
    manifest += "1 plain " + name + "\n";
  }
  const std::string err = refusal(manifest);
  EXPECT_NE(
      err.find("diskette 1 has 113 files, but the root folder of a 720 KB diskette holds 112"),
      std::string::npos)
      << err;
}

TEST_F(ManifestCheck, AFailedBuildLeavesTheEarlierDiskettesAlone) {
  // The earlier set has one diskette, so any trace of a second one must come from the failed
  // build.
  ASSERT_TRUE(taken("1 plain README.TXT\n", "720"));
  const Bytes before = read_file(out_ / "disk1.img");
  // 400 KB are more than the 354 KB that a 360 KB diskette has for files. The fault is on diskette
  // 2, while diskette 1 by itself would be fine.
  write_file(dir_ / "BIG.BIN", Bytes(400 * 1024, 1));
  write_file(dir_ / "list.txt", std::string("1 plain README.TXT\n2 plain BIG.BIN\n"));
  // Run directly, as refusal() would take the disk1.img of the first build for a sign that the
  // manifest was accepted.
  const ToolRun run =
      run_pack({"diskettes", (dir_ / "list.txt").string(), out_.string(), "--format", "360"});
  EXPECT_NE(run.status, 0);
  // Had the first diskette been written before the second was checked, the image would now be a
  // 360 KB one.
  EXPECT_EQ(read_file(out_ / "disk1.img"), before);
  EXPECT_FALSE(fs::exists(out_ / "disk2"));
  // A name that begins with a dot would be a temporary file or folder of the failed run.
  for (const auto& entry : fs::directory_iterator(out_)) {
    if (entry.path().filename() == ".qz5-pack-set") continue;  // the earlier set's record
    EXPECT_NE(entry.path().filename().string().front(), '.') << "left behind: " << entry.path();
  }
}

}  // namespace
}  // namespace qz5test
