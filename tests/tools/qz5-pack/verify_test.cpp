// `qz5-pack verify`: the set installed from its images as a user would,
// every file compared with its source and its date with the manifest's.
#include <gtest/gtest.h>

#include <functional>

#include "image_support.h"
#include "media/fat/disk_image_tools.h"

namespace qz5test {
namespace {

namespace fs = std::filesystem;

// Fixed seed, same bytes each run. In every 50 bytes, 30 are letters and 20 come from the
// generator; as 50 is a multiple of 5, each stretch of letters starts again at 'a'.
Bytes varied(size_t count) {
  Bytes bytes(count);
  uint32_t seed = 99;
  for (size_t i = 0; i < count; ++i) {
    seed = seed * 1103515245U + 12345U;
    bytes[i] = static_cast<uint8_t>((i % 50 < 30) ? 'a' + i % 5 : seed >> 24);
  }
  return bytes;
}

// MANUAL.TXT asks for 08:00:01, an odd second that a FAT time cannot hold, and a right set must
// still come out as ok. Each line ends in a newline, so a test can append another entry.
const std::string kManifest =
    "format 720\n"
    "1 plain  README.TXT date=1989-06-15 time=14:30:46\n"
    "1 packed MANUAL.TXT as=MANUAL.QZ date=2003-10-01 time=08:00:01\n"
    "2 plain  NOTES.QZ   # packed beforehand, with a stamp of its own\n"
    "2 plain  SETUPQZ.COM date=2010-02-03 time=12:00:00\n";

// The sources and the manifest, and the set made from them.
struct MadeSet {
  // Checks with EXPECT because gtest's ASSERT returns from the function, which a constructor does
  // not allow. After a failed step the rest still runs.
  MadeSet() {
    write_file(dir_ / "README.TXT", std::string("read me\r\n"));
    write_file(dir_ / "MANUAL.TXT", varied(60000));
    write_file(dir_ / "NOTES.TXT", std::string("notes, notes, notes\r\n"));
    write_file(dir_ / "SETUPQZ.COM", std::string("setup"));
    // Not in kManifest; it is there for the case that adds it to the manifest later.
    write_file(dir_ / "EXTRA.TXT", std::string("extra"));
    // Must come before the diskettes are made: the manifest takes NOTES.QZ as a plain file, so it
    // has to exist already, with its stamp inside.
    EXPECT_EQ(run_pack({"pack", (dir_ / "NOTES.TXT").string(), (dir_ / "NOTES.QZ").string(),
                        "--stamp", "2103-01-02 03:04:06"})
                  .status,
              0);
    write_file(dir_ / "list.txt", kManifest);
    const ToolRun made = run_pack({"diskettes", (dir_ / "list.txt").string(), out_.string()});
    EXPECT_EQ(made.status, 0) << made.err;
  }
  // Names the manifest and the set's folder anew on each call, so a test can change the sources,
  // the manifest or an image first and see the effect here. The caller judges the status.
  ToolRun verify(const std::vector<std::string>& options = {}) const {
    std::vector<std::string> args = {"verify", (dir_ / "list.txt").string(), out_.string()};
    args.insert(args.end(), options.begin(), options.end());
    return run_pack(args);
  }
  // Declared before out_, whose initializer needs it.
  TempDir dir_;
  fs::path out_ = dir_ / "out";
};

TEST(VerifyTool, ARightSetInstallsAsTheManifestAsks) {
  const MadeSet set;
  const fs::path& out_ = set.out_;
  const ToolRun run = set.verify();
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const std::string rows[] = {
      "installed from " + (out_ / "disk1.img").string() + " " + (out_ / "disk2.img").string() +
          " into C:\\QZ5; at the end it started C:\\QZ5\\setupqz.com /noe\n",
      "FILE          RESULT   DIFFERENCE\n",
      "MANUAL.TXT    ok\n",
      "NOTES.TXT     ok\n",  // the expansion of the packed source, with its stamp
      "README.TXT    ok\n",
      "SETUPQZ.COM   ok\n",
      "\nall as the manifest asks: 4 files\n",
  };
  // Looks for each row by itself, so a failure prints the whole report but the order of rows is
  // not checked here; the exact JSON comparison below pins it.
  for (const std::string& row : rows) EXPECT_NE(run.out.find(row), std::string::npos) << run.out;

  const ToolRun json = set.verify({"--json"});
  EXPECT_EQ(json.status, 0) << json.err;
  // Four backslashes here are two in the output, which JSON reads as one: C:\QZ5.
  EXPECT_EQ(json.out, "{\"images\": [\"" + (out_ / "disk1.img").string() + "\", \"" +
                          (out_ / "disk2.img").string() +
                          "\"],\n \"started\": \"C:\\\\QZ5\\\\setupqz.com /noe\",\n"
                          " \"files\": [\n"
                          "  {\"name\": \"MANUAL.TXT\", \"result\": \"ok\", \"difference\": null},\n"
                          "  {\"name\": \"NOTES.TXT\", \"result\": \"ok\", \"difference\": null},\n"
                          "  {\"name\": \"README.TXT\", \"result\": \"ok\", \"difference\": null},\n"
                          "  {\"name\": \"SETUPQZ.COM\", \"result\": \"ok\", \"difference\": null}\n"
                          " ],\n \"all_match\": true}\n");
}

// Each case starts from a right set, changes one thing and expects exit status 1 with the row for
// that difference.
TEST(VerifyTool, EachKindOfDifferenceIsTold) {
  const struct {
    const char* kind;
    // The images are already made, so changing a source or the manifest leaves the old version
    // installed and makes the two disagree.
    std::function<void(MadeSet&)> change;  // after the set was made
    // Text the report must contain. For the content case, "read me\r\n" is 9 bytes and "read
    // me!\r\n" 10; counting from 0, byte 7 is the first to differ, '\r' against '!'.
    std::string row;
  } cases[] = {
      {"content",
       [](MadeSet& t) { write_file(t.dir_ / "README.TXT", std::string("read me!\r\n")); },
       "README.TXT    CONTENT  9 bytes installed, 10 in the source, first different at byte 7\n"},
      {"a date",
       [](MadeSet& t) {
         std::string manifest = kManifest;
         // Two seconds later is the smallest step a FAT time can show.
         manifest.replace(manifest.find("14:30:46"), 8, "14:30:48");
         write_file(t.dir_ / "list.txt", manifest);
       },
       "README.TXT    DATE     installed with 1989-06-15 14:30:46, the manifest asks for "
       "1989-06-15 14:30:48\n"},
      {"a missing file",
       [](MadeSet& t) { write_file(t.dir_ / "list.txt", kManifest + "2 plain EXTRA.TXT\n"); },
       "EXTRA.TXT     MISSING  not installed ("},
      {"an extra file",
       [](MadeSet& t) {
         std::string manifest = kManifest;
         // Cuts the whole README.TXT line, up to the start of the MANUAL.TXT line. The image still
         // holds the file, so it is installed without being asked for.
         manifest.erase(manifest.find("1 plain  README"),
                        manifest.find("1 packed") - manifest.find("1 plain  README"));
         write_file(t.dir_ / "list.txt", manifest);
       },
       "README.TXT    EXTRA    installed, but the manifest names no such file\n"},
      {"a truncated packed file",
       [](MadeSet& t) {
         // Cut at a code's end: the format cannot tell, the expansion is short.
         const Bytes whole = read_file(t.out_ / "disk1" / "MANUAL.QZ");
         // Keeps the first 3025 bytes, so the packed file must be longer than that. It is, since
         // 24,000 of MANUAL.TXT's 60,000 bytes are irregular and pack badly.
         write_file(t.dir_ / "MANUAL.QZ", Bytes(whole.begin(), whole.begin() + 25 + 3000));
         // Changes the image itself, leaving the source and the disk1 folder whole. -o overwrites
         // without asking, -m keeps the file's time, and "::/" is the root of the image given with
         // -i.
         const auto result =
             emu::mtools::run({"mcopy", "-o", "-m", "-i", (t.out_ / "disk1.img").string(),
                               (t.dir_ / "MANUAL.QZ").string(), "::/MANUAL.QZ"});
         EXPECT_EQ(result.status, 0) << result.err;
       },
       "MANUAL.TXT    CONTENT  "},
      {"a small packed source that expands far past what was installed",
       [](MadeSet& t) {
         // 20,971,520 zero bytes, against the 21 bytes of the notes that were installed.
         write_file(t.dir_ / "NOTES.TXT", Bytes(20 << 20, 0));
         // --force is needed because the constructor already made NOTES.QZ. The stamp stays the
         // same, so only the content differs.
         EXPECT_EQ(run_pack({"pack", (t.dir_ / "NOTES.TXT").string(),
                             (t.dir_ / "NOTES.QZ").string(), "--force", "--stamp",
                             "2103-01-02 03:04:06"})
                       .status,
                   0);
         // Makes sure the case is what it claims: under 65,536 bytes packed for 20 MB expanded.
         EXPECT_LT(fs::file_size(t.dir_ / "NOTES.QZ"), 64u << 10);
       },
       "NOTES.TXT     CONTENT  21 bytes installed, and the source expands to more\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    // A new set for each case, so no change carries over into the next.
    MadeSet fresh;
    c.change(fresh);
    const ToolRun run = fresh.verify();
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.out.find(c.row), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("1 of "), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(" not as the manifest asks\n"), std::string::npos) << run.out;
    if (std::string(c.kind) == "a missing file") {
      EXPECT_NE(run.out.find("(" + (fresh.dir_ / "list.txt").string() + ":6)\n"), std::string::npos)
          << run.out;
    }
  }
}

TEST(VerifyTool, ASetThatWasNotMadeIsNamed) {
  const MadeSet set;
  const fs::path& dir_ = set.dir_.path();
  // The folder "none" was never made, so the message must name the first image looked for there
  // and what to run.
  const ToolRun run = run_pack({"verify", (dir_ / "list.txt").string(), (dir_ / "none").string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "qz5-pack: " + (dir_ / "none" / "disk1.img").string() +
                         ": missing (make the set with qz5-pack diskettes first)\n");
}

}  // namespace
}  // namespace qz5test
