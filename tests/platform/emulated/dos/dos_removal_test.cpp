// DOS's rules for deleting (41h), renaming (56h) and removing directories
// (3Ah), on drive C, a host folder holding KEEP.TXT (read-only), FILE.TXT,
// DIR\IN.TXT and the empty EMPTY; D is another folder, A a write-protected
// one.
#include <functional>

#include "dos_fixture.h"

namespace {

namespace fs = std::filesystem;
using qz5test::write_file;

// Gives each test the same small set of files on C, with drives A and D beside it. The tests call
// DosFiles directly and compare its DOS error with what the host folder then holds.
class DosRemoval : public DosTest {
 protected:
  // Also called by the table test before each row, so it must be able to build everything from
  // nothing, the temporary folder included.
  void SetUp() override {
    fs::create_directories(disk() / "DIR");
    fs::create_directories(disk() / "EMPTY");
    fs::create_directories(temp.path() / "d");
    fs::create_directories(temp.path() / "a");
    write_file(disk() / "KEEP.TXT", "keep");
    // A host file its owner cannot write is what DOS sees as read-only.
    fs::permissions(disk() / "KEEP.TXT", fs::perms::owner_write, fs::perm_options::remove);
    write_file(disk() / "FILE.TXT", "file");
    write_file(disk() / "DIR" / "IN.TXT", "in");
    write_file(temp.path() / "a" / "A.TXT", "a");
    start({{'A', {temp.path() / "a"}}, {'C', {disk()}}, {'D', {temp.path() / "d"}}});
    // Must follow start(), which sets up the drives it applies to. A.TXT is written on the host
    // beforehand, so the protection does not stop it.
    machine->files.set_write_protected('A', 0, true);
  }
  emu::DosFiles& files() { return machine->files; }
};

// One row of the table below: a call, its expected result and the state it must leave. The paths
// use the host's separator because they are looked up on the host.
struct Case {
  const char* what;
  std::function<uint16_t(emu::DosFiles&)> call;
  // A DOS error number, with 0 for success.
  uint16_t error;
  std::vector<const char*> there, gone;  // host paths under C after it
};

TEST_F(DosRemoval, EachCallGivesDosErrorAndLeavesTheDrive) {
  using F = emu::DosFiles;
  // The numbers are DOS's: 2 file not found, 3 path not found, 5 access denied, 10h current
  // directory, 11h not the same device, 19 write-protected. The last row must first enter EMPTY;
  // should that fail it gives FFFFh, which no row expects, so the row cannot pass by accident.
  const Case cases[] = {
      {"delete", [](F& f) { return f.remove_file("FILE.TXT"); }, 0, {"KEEP.TXT"}, {"FILE.TXT"}},
      {"delete in a directory",
       [](F& f) { return f.remove_file("c:\\dir\\in.txt"); },
       0,
       {"DIR"},
       {"DIR/IN.TXT"}},
      {"delete a read-only file",
       [](F& f) { return f.remove_file("KEEP.TXT"); },
       5,
       {"KEEP.TXT"},
       {}},
      {"delete a missing file", [](F& f) { return f.remove_file("NONE.TXT"); }, 2, {}, {}},
      {"delete in a missing directory",
       [](F& f) { return f.remove_file("NODIR\\A.TXT"); },
       3,
       {},
       {}},
      {"delete by a wildcard", [](F& f) { return f.remove_file("*.TXT"); }, 2, {"FILE.TXT"}, {}},
      {"delete a directory", [](F& f) { return f.remove_file("EMPTY"); }, 5, {"EMPTY"}, {}},
      {"delete a device", [](F& f) { return f.remove_file("NUL"); }, 5, {}, {}},
      {"delete on a write-protected drive",
       [](F& f) { return f.remove_file("A:A.TXT"); },
       19,
       {},
       {}},
      {"rename",
       [](F& f) { return f.rename("FILE.TXT", "NEW.TXT"); },
       0,
       {"NEW.TXT"},
       {"FILE.TXT"}},
      {"move to a directory",
       [](F& f) { return f.rename("FILE.TXT", "\\DIR\\FILE.TXT"); },
       0,
       {"DIR/FILE.TXT"},
       {"FILE.TXT"}},
      {"rename a read-only file",
       [](F& f) { return f.rename("KEEP.TXT", "KEPT.TXT"); },
       0,
       {"KEPT.TXT"},
       {"KEEP.TXT"}},
      {"rename a directory",
       [](F& f) { return f.rename("DIR", "FOLDER"); },
       0,
       {"FOLDER/IN.TXT"},
       {"DIR"}},
      {"move a directory",
       [](F& f) { return f.rename("DIR", "EMPTY\\DIR"); },
       5,
       {"DIR/IN.TXT"},
       {"EMPTY/DIR"}},
      {"rename onto a file",
       [](F& f) { return f.rename("FILE.TXT", "KEEP.TXT"); },
       5,
       {"FILE.TXT", "KEEP.TXT"},
       {}},
      {"rename onto itself",
       [](F& f) { return f.rename("FILE.TXT", "file.txt"); },
       5,
       {"FILE.TXT"},
       {}},
      {"rename to another drive",
       [](F& f) { return f.rename("FILE.TXT", "D:FILE.TXT"); },
       0x11,
       {"FILE.TXT"},
       {}},
      {"rename a missing file",
       [](F& f) { return f.rename("NONE.TXT", "X.TXT"); },
       2,
       {},
       {"X.TXT"}},
      {"rename into a missing directory",
       [](F& f) { return f.rename("FILE.TXT", "NODIR\\X"); },
       3,
       {"FILE.TXT"},
       {}},
      {"rename by a wildcard",
       [](F& f) { return f.rename("FILE.TXT", "*.BAK"); },
       3,
       {"FILE.TXT"},
       {}},
      {"rename on a write-protected drive",
       [](F& f) { return f.rename("A:A.TXT", "A:B.TXT"); },
       19,
       {},
       {}},
      {"remove a directory", [](F& f) { return f.remove_dir("EMPTY"); }, 0, {}, {"EMPTY"}},
      {"remove it by a trailing separator",
       [](F& f) { return f.remove_dir("C:\\EMPTY\\"); },
       0,
       {},
       {"EMPTY"}},
      {"remove one not empty", [](F& f) { return f.remove_dir("DIR"); }, 5, {"DIR/IN.TXT"}, {}},
      {"remove the root", [](F& f) { return f.remove_dir("\\"); }, 5, {}, {}},
      {"remove a missing directory", [](F& f) { return f.remove_dir("NODIR"); }, 3, {}, {}},
      {"remove a file as a directory",
       [](F& f) { return f.remove_dir("FILE.TXT"); },
       3,
       {"FILE.TXT"},
       {}},
      {"remove the current directory",
       [](F& f) { return f.change_dir("EMPTY") != 0 ? 0xFFFF : f.remove_dir("\\EMPTY"); },
       0x10,
       {"EMPTY"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts from fresh files and a fresh current directory. Without this, the first
    // row's delete of FILE.TXT would make the later renames of it fail with 2.
    fs::remove_all(temp.path());
    SetUp();
    EXPECT_EQ(c.call(files()), c.error);
    for (const char* path : c.there) EXPECT_TRUE(fs::exists(disk() / path)) << path;
    // Refused calls are checked here as well: the refused move of DIR must leave no EMPTY\DIR.
    for (const char* path : c.gone) EXPECT_FALSE(fs::exists(disk() / path)) << path;
    // Holds after every row, above all after the two that try to change the write-protected drive.
    EXPECT_TRUE(fs::exists(temp.path() / "a" / "A.TXT"));
  }
}

// An open file stays where it is, and so does the directory that holds
// one; closed, both can go.
TEST_F(DosRemoval, OpenFilesAreNeitherDeletedNorMoved) {
  // While this handle is open it blocks the file's delete and rename, and the rename of the
  // directory above it.
  const uint16_t handle = open("DIR\\IN.TXT");
  EXPECT_EQ(files().remove_file("DIR\\IN.TXT"), 5);
  EXPECT_EQ(files().rename("DIR\\IN.TXT", "OUT.TXT"), 5);
  EXPECT_EQ(files().rename("DIR", "OTHER"), 5);
  // Moving another file into DIR is allowed, since neither that file nor the directory's own name
  // is in use.
  EXPECT_EQ(files().rename("FILE.TXT", "DIR\\FILE.TXT"), 0);  // others still move
  ASSERT_EQ(dos_close(handle), 0);
  // Takes both files along, so FILE.TXT, moved into DIR above, is looked for under OTHER below.
  EXPECT_EQ(files().rename("DIR", "OTHER"), 0);
  EXPECT_EQ(files().remove_file("OTHER\\IN.TXT"), 0);
  EXPECT_EQ(host_text(disk() / "OTHER" / "FILE.TXT"), "file");
  EXPECT_FALSE(fs::exists(disk() / "OTHER" / "IN.TXT"));
}

// A link that leads off the drive is neither removed nor renamed, and what
// it leads to stays.
TEST_F(DosRemoval, ALinkOffTheDriveIsLeftAlone) {
  fs::create_directories(outside());
  write_file(outside() / "SECRET.TXT", "secret");
  fs::create_symlink(outside() / "SECRET.TXT", disk() / "LINK.TXT");
  fs::create_directory_symlink(outside(), disk() / "AWAY");
  // A link named last in the path gives access denied; the same kind of link on the way to a file
  // gives path not found, as the call for AWAY\SECRET.TXT shows.
  EXPECT_EQ(files().remove_file("LINK.TXT"), 5);
  EXPECT_EQ(files().rename("LINK.TXT", "MINE.TXT"), 5);
  EXPECT_EQ(files().remove_dir("AWAY"), 5);
  EXPECT_EQ(files().remove_file("AWAY\\SECRET.TXT"), 3);
  // is_symlink looks at the link itself, where exists would follow it and report on the target.
  EXPECT_TRUE(fs::is_symlink(disk() / "LINK.TXT"));
  EXPECT_TRUE(fs::is_symlink(disk() / "AWAY"));
  EXPECT_EQ(host_text(outside() / "SECRET.TXT"), "secret");
}

}  // namespace

namespace {

// A program that deletes each file it finds, and the next one then, meets
// every file of the pattern, and no other.
TEST_F(DosRemoval, AScanGoesOnPastTheFilesItDeleted) {
  for (const char* name : {"A.TMP", "B.TMP", "C.TMP", "D.TMP", "E.TMP"}) {
    write_file(disk() / name, "t");
  }
  // DOS keeps a search's state in this 43-byte area and find-next goes on from it, so it must stay
  // in place until the loop ends.
  uint8_t area[43] = {};
  dos_set_dta(area);
  std::vector<std::string> met;
  // Any nonzero error ends the loop, the normal end being that no more files match.
  for (uint16_t error = dos_find_first("*.TMP", 0); error == 0; error = dos_find_next()) {
    // The name is copied before the delete, and the copy in the list is what gets passed on.
    met.push_back(files().found_name());
    // Deleting here shortens the directory under the running search. A search that only counted
    // entries would take A, then find C at position 1 of B, C, D, E, then E at position 2 of B, D,
    // E, and so miss B and D.
    EXPECT_EQ(files().remove_file(met.back().c_str()), 0) << met.back();
  }
  // The exact list catches files that were skipped, met twice or met out of order.
  EXPECT_EQ(met, (std::vector<std::string>{"A.TMP", "B.TMP", "C.TMP", "D.TMP", "E.TMP"}));
  // Its extension does not match the pattern, so the scan must not have met it.
  EXPECT_TRUE(fs::exists(disk() / "FILE.TXT"));
  EXPECT_FALSE(fs::exists(disk() / "C.TMP"));
}

}  // namespace
