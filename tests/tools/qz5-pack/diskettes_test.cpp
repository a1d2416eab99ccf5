// `qz5-pack diskettes` on manifests it takes: the warnings for what may be
// meant, the summary, entries for many files, what an earlier build left in
// OUTDIR, and an output that cannot be written.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>

#include "image_support.h"

namespace qz5test {
namespace {

namespace fs = std::filesystem;

// Prepares two small files, one that does not shrink when packed and one already packed by the
// tool itself. Each build() writes the manifest anew but keeps OUTDIR, so a later build in a test
// meets what the earlier one left.
class DiskettesTool : public ::testing::Test {
 protected:
  DiskettesTool() {
    write_file(dir_ / "README.TXT", std::string("read me\r\n"));
    write_file(dir_ / "SETUPQZ.COM", std::string("setup"));
    // Random bytes do not compress, so packing NOISE.BIN makes it larger, which the warning needs.
    // The fixed seed gives the same bytes in each run.
    std::mt19937 generator(5);
    Bytes noise(3000);
    for (uint8_t& byte : noise) byte = static_cast<uint8_t>(generator());
    write_file(dir_ / "NOISE.BIN", noise);
    const ToolRun packed =
        run_pack({"pack", (dir_ / "README.TXT").string(), (dir_ / "README.QZ").string()});
    // EXPECT and not ASSERT, because a fatal assertion returns from its function and GoogleTest
    // does not allow that in a constructor.
    EXPECT_EQ(packed.status, 0) << packed.err;
  }
  ToolRun build(const std::string& manifest) {
    write_file(dir_ / "list.txt", manifest);
    return run_pack({"diskettes", (dir_ / "list.txt").string(), out_.string()});
  }
  std::string label() const { return (dir_ / "list.txt").string(); }
  TempDir dir_;
  fs::path out_ = dir_ / "out";
};

TEST_F(DiskettesTool, WarnsAboutWhatMayBeMeantAndBuildsIt) {
  // Each warning is only the beginning of the expected line. The one for NOISE.BIN stops after
  // "3000 to ", so the test does not depend on the packed size. The :2 after the manifest's path
  // is the line of the entry.
  const struct {
    std::string manifest;
    std::string warning;  // empty: none at all
  } cases[] = {
      {"1 plain README.TXT\n2 plain SETUPQZ.COM\n", ""},
      {"1 plain README.TXT\n",
       label() + ": no file installs as SETUPQZ.COM or SETUPQZ.EXE: the installer ends with no "
                 "setup program to start"},
      {"2 plain README.TXT\n2 plain SETUPQZ.COM\n",
       label() + ": diskette 1 is empty: the installer asks for it all the same"},
      {"1 plain SETUPQZ.COM\n1 packed NOISE.BIN as=NOISE.QZ\n",
       label() + ":2: packing makes NOISE.BIN larger (3000 to "},
      {"1 plain SETUPQZ.COM\n1 packed NOISE.BIN as=NOISE.QZ may-grow\n", ""},
      {"1 plain SETUPQZ.COM\n1 plain README.TXT\n", ""},
      {"1 plain SETUPQZ.COM\n1 packed README.QZ may-grow\n",
       label() + ":2: README.QZ is a packed file already: it installs still packed; list it as "
                 "plain"},
      {"1 plain SETUPQZ.COM\n1 plain README.QZ\n", ""},  // made by qz5-pack pack: installs right
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.manifest);
    const ToolRun run = build(c.manifest);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(fs::exists(out_ / "disk1.img"));
    if (c.warning.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      EXPECT_EQ(run.err.rfind("qz5-pack: warning: " + c.warning, 0), 0u) << run.err;
      // One line break in all means that the expected warning came alone.
      EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    }
  }
}

TEST_F(DiskettesTool, TheSummaryCountsFilesAndShowsSpaceUsedAndFree) {
  write_file(dir_ / "BIG.BIN", Bytes(1025, 7));
  write_file(dir_ / "list.txt", std::string("1 plain README.TXT\n2 plain SETUPQZ.COM\n"
                                            "2 plain BIG.BIN\n"));
  const ToolRun run =
      run_pack({"diskettes", (dir_ / "list.txt").string(), out_.string(), "--format", "360"});
  ASSERT_EQ(run.status, 0) << run.err;
  // 360 KB: 354 clusters of 1 KB and 112 root entries; 1,025 bytes take two.
  EXPECT_EQ(run.out, (out_ / "disk1.img").string() +
                         ": 1 file, 1 KB used, 353 KB free, 111 of 112 root entries free\n" +
                         (out_ / "disk2.img").string() +
                         ": 2 files, 3 KB used, 351 KB free, 110 of 112 root entries free\n");
}

TEST_F(DiskettesTool, AFolderOrAWildcardPutsEachOfItsFilesOnTheDiskette) {
  fs::create_directories(dir_ / "docs" / "old");
  write_file(dir_ / "docs" / "A.TXT", std::string("a"));
  write_file(dir_ / "docs" / "b.txt", std::string("b"));
  write_file(dir_ / "docs" / "C.DOC", std::string("c"));
  write_file(dir_ / "docs" / ".hidden", std::string("left out"));
  write_file(dir_ / "docs" / "old" / "OLD.TXT", std::string("left out"));
  fs::create_directories(dir_ / "more");
  write_file(dir_ / "more" / "D.TXT", std::string("d"));
  const ToolRun run = build(
      "1 plain SETUPQZ.COM\n1 packed docs/*.TXT date=1999-09-09\n2 plain docs/?.*t read-only\n"
      "2 plain more\n");
  ASSERT_EQ(run.status, 0) << run.err;
  std::vector<std::string> first, second;
  for (const auto& entry : fs::directory_iterator(out_ / "disk1")) {
    first.push_back(entry.path().filename().string());
  }
  for (const auto& entry : fs::directory_iterator(out_ / "disk2")) {
    second.push_back(entry.path().filename().string());
  }
  // A directory iterator promises no order, so the names are sorted before they are compared.
  std::sort(first.begin(), first.end());
  std::sort(second.begin(), second.end());
  EXPECT_EQ(first, (std::vector<std::string>{"A.TXT", "SETUPQZ.COM"}));  // *.TXT: capitals only
  // b.txt goes onto the diskette under its name in capitals.
  EXPECT_EQ(second, (std::vector<std::string>{"B.TXT", "D.TXT"}));
  const Bytes packed = read_file(out_ / "disk1" / "A.TXT");
  // Guards the reads below, which go up to byte 24.
  ASSERT_GT(packed.size(), 25u);
  EXPECT_EQ(packed[0], 0x34);
  // The last three of these bytes are the manifest's 1999-09-09 as 9, 9 and 99; the entry gives no
  // time, and the three before them are zero.
  EXPECT_EQ(Bytes(packed.begin() + 19, packed.begin() + 25), (Bytes{0, 0, 0, 9, 9, 99}));
  EXPECT_EQ(read_file(out_ / "disk2" / "B.TXT"), Bytes{'b'});
  // read-only belongs to the entry for docs alone, so B.TXT loses its write permission and D.TXT,
  // from the next entry, keeps it.
  EXPECT_EQ(fs::status(out_ / "disk2" / "B.TXT").permissions() & fs::perms::owner_write,
            fs::perms::none);
  EXPECT_NE(fs::status(out_ / "disk2" / "D.TXT").permissions() & fs::perms::owner_write,
            fs::perms::none);
}

TEST_F(DiskettesTool, OnlyWhatItMadeIsReplacedOrRemoved) {
  const std::string two = "1 plain README.TXT\n2 plain SETUPQZ.COM\n";
  ASSERT_EQ(build(two).status, 0);
  // The maker's own things that look like diskettes, and that are not.
  fs::create_directories(out_ / "disk7");
  // These names resemble diskettes of a set, but disk7 has a number the set does not use,
  // disk3.img is a folder, disk12 is a plain file and disk1.txt has another ending.
  write_file(out_ / "disk7" / "precious.txt", std::string("mine"));
  fs::create_directories(out_ / "disk3.img");
  write_file(out_ / "disk12", std::string("mine"));
  write_file(out_ / "disk1.txt", std::string("notes"));
  ASSERT_EQ(build(two).status, 0);
  // The set shrinks from two diskettes to one, so the second diskette's image and folder become
  // leftovers to remove.
  const ToolRun one = build("1 plain README.TXT\n1 plain SETUPQZ.COM\n");
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_TRUE(fs::exists(out_ / "disk1.img"));
  EXPECT_FALSE(fs::exists(out_ / "disk2.img"));  // its own, of the earlier set
  EXPECT_FALSE(fs::exists(out_ / "disk2"));
  for (const char* kept : {"disk7/precious.txt", "disk3.img", "disk12", "disk1.txt"}) {
    EXPECT_TRUE(fs::exists(out_ / kept)) << kept;
  }

  // What is in the way of a diskette to replace or remove is refused, in
  // one line naming it, before anything changes.
  const Bytes image = read_file(out_ / "disk1.img");
  const struct {
    fs::path put;  // written in the way, then taken away again
    Bytes bytes;
    std::string told;
  } cases[] = {
      {out_ / "disk1" / "added.txt", Bytes{'m'},
       (out_ / "disk1" / "added.txt").string() + ": in the way: qz5-pack did not put it in " +
           (out_ / "disk1").string() + ", which it would replace (move it away first)"},
      {out_ / "disk2", Bytes{'m'},
       (out_ / "disk2").string() +
           ": in the way: qz5-pack did not make it (move it away, or choose another OUTDIR)"},
      {out_ / "disk1.img", Bytes(1474560, 0),
       (out_ / "disk1.img").string() +
           ": in the way: another image has taken the place of the one qz5-pack made (move it "
           "away, or choose another OUTDIR)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told);
    write_file(c.put, c.bytes);
    const ToolRun refused = build(two);
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "qz5-pack: " + c.told + "\n");
    EXPECT_EQ(read_file(c.put), c.bytes);
    // The last build that succeeded had one diskette, so a disk2.img here would mean that the
    // refused build had already begun to write.
    EXPECT_FALSE(fs::exists(out_ / "disk2.img"));
    // disk1.img belongs to the set and gets its real content back; the other two are strangers and
    // are simply removed, so the next case meets only its own obstacle.
    if (c.put.filename() == "disk1.img") {
      write_file(c.put, image);
    } else {
      fs::remove(c.put);
    }
  }
  EXPECT_EQ(build(two).status, 0);  // once they are gone
  // A set made before the record was kept is known by its images' serials.
  fs::remove(out_ / ".qz5-pack-set");
  EXPECT_EQ(build(two).status, 0);
  // Taken away again, so that the next build too has only the images to go by.
  fs::remove(out_ / ".qz5-pack-set");
  // A zeroed image carries no serial from the tool, so it no longer vouches for diskette 2, and
  // the refusal names the folder disk2.
  write_file(out_ / "disk2.img", Bytes(1474560, 0));
  EXPECT_EQ(build(two).err, "qz5-pack: " + (out_ / "disk2").string() +
                                ": in the way: qz5-pack did not make it (move it away, or choose "
                                "another OUTDIR)\n");
}

// Runs qz5-pack with its files limited to limit bytes, as a full disk
// limits them, and gives its standard error.
ToolRun run_limited(const std::vector<std::string>& args, rlim_t limit, const fs::path& log) {
  std::vector<std::string> words = {QZ5_PACK_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers are taken only once the list is complete, since adding words could move the
  // strings. All this is done before the fork, which leaves the child little to do before execv.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Only standard error goes to the log, so the result's output text is left empty.
    dup2(fd, 2);
    // The hard limit is lowered along with the soft one, so that an unprivileged program cannot
    // raise it again.
    const rlimit files{limit, limit};
    setrlimit(RLIMIT_FSIZE, &files);
    // An ignored signal stays ignored across execv, so setting it here works for qz5-pack too.
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
    execv(argv[0], argv.data());
    // Reached only when execv failed. _exit leaves without running the exit handlers and flushing
    // the buffers copied from the test process.
    _exit(127);
  }
  int status = 0;
  // The log is read only after the child has ended, so it is complete. An end by a signal is
  // reported as -1, which no exit status can be.
  waitpid(pid, &status, 0);
  const Bytes err = read_file(log);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", std::string(err.begin(), err.end())};
}

TEST_F(DiskettesTool, AnOutputThatCannotBeWrittenIsNamedNotAManifestLine) {
  // A file limit of 100 KB stands for a full disk, unprivileged: packing,
  // copying and the image each fail on the output's side.
  write_file(dir_ / "LARGE.BIN", Bytes(150 * 1024, 'x'));
  // Random bytes again, so that 200 KB stay well above the limit of 100 KB even when packed; a
  // file of one repeated byte would shrink below it.
  Bytes varied(200 * 1024);
  std::mt19937 generator(3);
  for (uint8_t& byte : varied) byte = static_cast<uint8_t>(generator());
  write_file(dir_ / "VARIED.TXT", varied);
  const std::string cases[] = {
      "1 plain SETUPQZ.COM\n1 plain LARGE.BIN\n",
      "1 plain SETUPQZ.COM\n1 packed VARIED.TXT as=VARIED.QZ\n",
      "1 plain SETUPQZ.COM\n",  // the image of 1,440 KB itself
  };
  for (const std::string& manifest : cases) {
    SCOPED_TRACE(manifest);
    write_file(dir_ / "list.txt", manifest);
    const ToolRun run = run_limited({"diskettes", (dir_ / "list.txt").string(), out_.string()},
                                    100 * 1024, dir_ / "err.txt");
    EXPECT_EQ(run.status, 1);
    // The message blames OUTDIR and diskette 1, and the next check makes sure that the manifest is
    // not named, as its lines are not at fault.
    EXPECT_EQ(
        run.err.rfind("qz5-pack: " + out_.string() + ": cannot write the diskettes: disk1", 0), 0u)
        << run.err;
    EXPECT_EQ(run.err.find("list.txt"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // The failed run takes away the OUTDIR it created, which also lets the next case start without
    // one.
    EXPECT_FALSE(fs::exists(out_)) << "the OUTDIR it made is left behind";
  }
}

}  // namespace
}  // namespace qz5test
