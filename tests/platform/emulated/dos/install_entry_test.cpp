#include "dos/install_entry.h"

#include "bios/bios_keys.h"
#include "dos_fixture.h"
#include "dosfile/mem_block.h"

namespace fs = std::filesystem;

using How = emu::InstallEnd::How;

class InstallEntry : public DosTest {
 protected:
  // Esc in the first field cancels: the run goes straight to the setup
  // program in the destination.
  void cancel() { machine->keyboard.push(BIOS_KEY_ESC); }
};

TEST_F(InstallEntry, ReturnsWhenTheSetupProgramCannotBeStarted) {
  cancel();
  const emu::InstallEnd end = emu::run_install_entry({"INSTALL"});
  EXPECT_EQ(end.how, How::returned);
  EXPECT_EQ(end.status, -1);
  EXPECT_FALSE(machine->program.chained().has_value());
}

TEST_F(InstallEntry, ChainsToTheSetupProgramInTheDestinationItIsGiven) {
  fs::create_directories(disk() / "APP");
  qz5test::write_file(disk() / "APP" / "setupqz.com", "program");
  cancel();
  const emu::InstallEnd end = emu::run_install_entry({"INSTALL", "C:\\APP"});
  EXPECT_EQ(end.how, How::chained);
  ASSERT_TRUE(machine->program.chained().has_value());
  EXPECT_EQ(machine->program.chained()->dos_path, "C:\\APP\\setupqz.com");
}

TEST_F(InstallEntry, ExitsWithTheStatusTheProgramEndsWith) {
  machine->faults.fail_next(emu::Service::alloc, DOS_ERR_NO_MEMORY);  // no work block
  const emu::InstallEnd end = emu::run_install_entry({"INSTALL"});
  EXPECT_EQ(end.how, How::exited);
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(machine->program.output(), "Critical Error:  Memory management blown");
}

TEST_F(InstallEntry, EndsWhenTheKeysRunOut) {
  const emu::InstallEnd end = emu::run_install_entry({"INSTALL"});
  EXPECT_EQ(end.how, How::keys_ran_out);
  EXPECT_FALSE(machine->program.chained().has_value());
}

// A run before left the block cut; on a machine just started the installer
// must cut its own block again, or it finds no memory for its work.
TEST_F(InstallEntry, StartsAsAProgramJustLoaded) {
  mem_own_block_cut = true;
  cancel();
  const emu::InstallEnd end = emu::run_install_entry({"INSTALL"});
  EXPECT_EQ(end.how, How::returned);
  EXPECT_TRUE(machine->program.output().empty());
}
