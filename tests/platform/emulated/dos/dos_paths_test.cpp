/*
 * Checks how the emulated DOS turns a program's path into a file in the host folder behind a
 * drive. The tests prepare that folder directly on the host, make DOS calls through the fixture,
 * then compare both the DOS error and what the host folder holds afterwards. The second half
 * matters as much as the first: a refused call must leave nothing behind. Between them they cover
 * name matching, refused names, "..", host links, a current directory for each drive, and making
 * directories.
 */
#include <unistd.h>

#include "dos_fixture.h"

namespace fs = std::filesystem;
using qz5test::read_file;
using qz5test::write_file;

using DosPaths = DosTest;

TEST_F(DosPaths, NamesMatchWithoutCaseAndNewOnesAreStoredInCapitals) {
  write_file(disk() / "readme.txt", "hello");
  EXPECT_EQ(read_text(open("C:\\ReadMe.TXT"), 10), "hello");
  // DOS programs start with handles 0 to 4 already open, so the first file opened gets 5.
  dos_close(5);

  dos_close(create("c:/new/../setup.com"));  // "new" need not exist: ".." removes it first
  EXPECT_TRUE(fs::exists(disk() / "SETUP.COM"));
  dos_close(create("README.TXT"));  // the existing host file, not a second one
  // The two entries are readme.txt and SETUP.COM; a separate README.TXT would make three.
  EXPECT_EQ(std::distance(fs::directory_iterator(disk()), fs::directory_iterator()), 2);
  // Create on an existing name truncates it, so the "hello" read above is gone.
  EXPECT_TRUE(read_file(disk() / "readme.txt").empty());
}

TEST_F(DosPaths, RefusedNamesGetDosErrors) {
  fs::create_directories(disk() / "SUB");
  const struct {
    const char* name;
    uint16_t error;
  } cases[] = {
      {"A<B.TXT", DOS_ERR_PATH_NOT_FOUND},
      {"TOOLONGNAME.TXT", DOS_ERR_PATH_NOT_FOUND},
      {"NAME.LONG", DOS_ERR_PATH_NOT_FOUND},
      {"TWO.DOTS.X", DOS_ERR_PATH_NOT_FOUND},
      {"C:\\SUB\\\\X.TXT", DOS_ERR_PATH_NOT_FOUND},
      {"C:\\MISSING\\X.TXT", DOS_ERR_PATH_NOT_FOUND},
      {"CON", DOS_ERR_ACCESS_DENIED},
      {"nul.txt", DOS_ERR_ACCESS_DENIED},
      {"LPT1", DOS_ERR_ACCESS_DENIED},
      {"C:\\AUX\\X.TXT", DOS_ERR_PATH_NOT_FOUND},
      {"Q:X.TXT", DOS_ERR_PATH_NOT_FOUND},
      {"C:\\SUB", DOS_ERR_ACCESS_DENIED},
  };
  // SUB is the only thing on the drive, so each error comes from the name itself. A device name is
  // refused even with an extension, as nul.txt shows; used as a directory it gives a path error
  // instead.
  for (const auto& c : cases) {
    uint16_t handle = 0;
    EXPECT_EQ(dos_create(c.name, 0, &handle), c.error) << c.name;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(disk()), fs::directory_iterator()), 1);
}

TEST_F(DosPaths, DotDotAtTheRootStaysAtTheRoot) {
  fs::create_directories(disk() / "SUB");
  ASSERT_EQ(dos_change_dir("\\SUB"), 0);
  // From \SUB the first ".." reaches the root and the other two have no effect, so the file lands
  // in the root.
  dos_close(create("..\\..\\..\\TOP.TXT"));
  dos_close(create(".\\HERE.TXT"));
  EXPECT_TRUE(fs::exists(disk() / "TOP.TXT"));
  EXPECT_TRUE(fs::exists(disk() / "SUB" / "HERE.TXT"));
  // Looks one level above the drive's folder: a ".." that climbed out would have left TOP.TXT
  // there as a second entry.
  EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), fs::directory_iterator()), 1);
}

TEST_F(DosPaths, LinksLeadingOutsideTheDriveAreNeverFollowed) {
  fs::create_directories(outside());
  write_file(outside() / "secret.txt", "secret");
  fs::create_directory_symlink(outside(), disk() / "OUT");
  fs::create_symlink(outside() / "secret.txt", disk() / "SECRET.TXT");
  fs::create_symlink("../outside/secret.txt", disk() / "REL.TXT");
  // The target does not exist, so a create that followed this link would make a new file outside
  // the drive.
  fs::create_symlink(outside() / "absent.txt", disk() / "DANGLE.TXT");
  uint16_t handle = 0;
  // The error depends on where the link stands: as a directory on the way it is a missing path, as
  // the last name it is a missing file to open and a denied one to create.
  EXPECT_EQ(dos_open("C:\\OUT\\SECRET.TXT", DOS_ACCESS_READ, &handle), DOS_ERR_PATH_NOT_FOUND);
  EXPECT_EQ(dos_open("SECRET.TXT", DOS_ACCESS_READ, &handle), DOS_ERR_FILE_NOT_FOUND);
  EXPECT_EQ(dos_open("REL.TXT", DOS_ACCESS_READ, &handle), DOS_ERR_FILE_NOT_FOUND);
  EXPECT_EQ(dos_create("SECRET.TXT", 0, &handle), DOS_ERR_ACCESS_DENIED);
  EXPECT_EQ(dos_create("DANGLE.TXT", 0, &handle), DOS_ERR_ACCESS_DENIED);
  EXPECT_EQ(dos_create("OUT\\NEW.TXT", 0, &handle), DOS_ERR_PATH_NOT_FOUND);
  EXPECT_EQ(dos_make_dir("OUT\\NEW"), DOS_ERR_PATH_NOT_FOUND);
  EXPECT_EQ(dos_change_dir("OUT"), DOS_ERR_PATH_NOT_FOUND);
  EXPECT_EQ(dos_set_attributes("SECRET.TXT", DOS_ATTR_READ_ONLY), DOS_ERR_FILE_NOT_FOUND);
  EXPECT_EQ(dos_find_first("C:\\OUT\\*.*", 0x16), DOS_ERR_PATH_NOT_FOUND);
  // Attribute 16h asks for hidden, system and directory entries too, yet none of the four links is
  // listed.
  EXPECT_EQ(dos_find_first("C:*.*", 0x16), DOS_ERR_NO_MORE_FILES);

  // The errors alone would not show a call that did its work and then failed, so the host files
  // are checked too.
  EXPECT_EQ(host_text(outside() / "secret.txt"), "secret");
  EXPECT_FALSE(fs::exists(outside() / "absent.txt"));
  EXPECT_FALSE(fs::exists(outside() / "NEW.TXT"));
  EXPECT_FALSE(fs::exists(outside() / "NEW"));
}

TEST_F(DosPaths, LinksThatStayInsideTheDriveWork) {
  fs::create_directories(disk() / "REAL");
  write_file(disk() / "REAL" / "DATA.TXT", "inside");
  fs::create_directory_symlink("REAL", disk() / "ALIAS");
  EXPECT_EQ(read_text(open("C:\\ALIAS\\DATA.TXT"), 10), "inside");
}

TEST_F(DosPaths, EachDriveKeepsItsOwnCurrentDirectory) {
  const fs::path floppy = temp.path() / "a";
  fs::create_directories(floppy / "DISK");
  fs::create_directories(disk() / "QZ5");
  start({{'A', {floppy}}, {'C', {disk()}}});
  ASSERT_EQ(dos_change_dir("A:\\DISK"), 0);
  // No backslash after the colon: the name is taken from C's own current directory, still the root
  // here.
  ASSERT_EQ(dos_change_dir("c:qz5"), 0);
  EXPECT_EQ(machine->files.current_directory('A'), "\\DISK");
  EXPECT_EQ(machine->files.current_directory('C'), "\\QZ5");
  EXPECT_EQ(machine->files.current_drive(), 'C');
  // A drive letter without a backslash uses that drive's directory, so this goes to \DISK on A
  // although C is current.
  dos_close(create("A:NEW.TXT"));
  dos_close(create("HERE.TXT"));
  EXPECT_TRUE(fs::exists(floppy / "DISK" / "NEW.TXT"));
  EXPECT_TRUE(fs::exists(disk() / "QZ5" / "HERE.TXT"));
  EXPECT_EQ(dos_change_dir("C:\\NOWHERE"), DOS_ERR_PATH_NOT_FOUND);
  EXPECT_EQ(dos_change_dir("C:\\QZ5\\HERE.TXT"), DOS_ERR_PATH_NOT_FOUND);
  // Neither failed change, to a missing directory or to a file, moved the current directory.
  EXPECT_EQ(machine->files.current_directory('C'), "\\QZ5");
}

TEST_F(DosPaths, MakeDirMakesOneLevel) {
  EXPECT_EQ(dos_make_dir("C:\\QZ5"), 0);
  EXPECT_TRUE(fs::is_directory(disk() / "QZ5"));
  EXPECT_EQ(dos_make_dir("C:\\QZ5"), DOS_ERR_ACCESS_DENIED);
  EXPECT_EQ(dos_make_dir("c:\\qz5"), DOS_ERR_ACCESS_DENIED);
  EXPECT_EQ(dos_make_dir("C:\\A\\B"), DOS_ERR_PATH_NOT_FOUND);
  dos_close(create("C:\\FILE.TXT"));
  EXPECT_EQ(dos_make_dir("C:\\FILE.TXT"), DOS_ERR_ACCESS_DENIED);
  EXPECT_EQ(dos_make_dir("C:\\PRN"), DOS_ERR_ACCESS_DENIED);
  // The failed call for A\B must not leave A behind, as a recursive make would.
  EXPECT_FALSE(fs::exists(disk() / "A"));
}
