/*
 * Checks how a program prints, ends and hands over to another program. Calls that do not come back
 * to a DOS program are C++ exceptions here, so the tests catch them and then read what the machine
 * recorded. A chain that fails returns a DOS error to its caller instead.
 */
#include "dos_fixture.h"

namespace fs = std::filesystem;

using DosProgram = DosTest;

TEST_F(DosProgram, PrintedTextIsKeptAsWritten) {
  dos_print("Critical Error:  Memory management blown");
  dos_print("!");
  EXPECT_EQ(machine->program.output(), "Critical Error:  Memory management blown!");
}

TEST_F(DosProgram, ExitEndsTheProgramWithItsStatus) {
  try {
    dos_exit(255);
    // Reached only if dos_exit comes back; without it a returning call would pass unnoticed.
    FAIL() << "dos_exit returned";
  } catch (const emu::ProgramExit& exit) {
    EXPECT_EQ(exit.status, 255);
  }
}

TEST_F(DosProgram, ChainingRecordsTheProgramItsArgumentsAndEnvironment) {
  fs::create_directories(disk() / "QZ5");
  qz5test::write_file(disk() / "QZ5" / "setupqz.com", "program");
  emu::MachineConfig config;
  config.drives = {{'C', {disk()}}};
  config.environment = {"PATH=C:\\", "COMSPEC=C:\\COMMAND.COM"};
  // The old machine is destroyed first; the assignment alone would build the new one while the old
  // still lived.
  machine.reset();
  machine = std::make_unique<emu::Machine>(config);

  // The null pointer ends the list and is not recorded as an argument.
  const char* args[] = {"C:\\QZ5\\setupqz.com", "/noe", nullptr};
  EXPECT_THROW(program_chain("C:\\QZ5\\setupqz.com", args), emu::ProgramChained);
  const auto& chained = machine->program.chained();
  ASSERT_TRUE(chained.has_value());
  EXPECT_EQ(chained->dos_path, "C:\\QZ5\\setupqz.com");
  // canonical resolves links in the temporary folder's own path, so both sides must be in resolved
  // form to compare equal.
  EXPECT_EQ(chained->host_path, fs::canonical(disk() / "QZ5" / "setupqz.com"));
  EXPECT_EQ(chained->args, (std::vector<std::string>{"C:\\QZ5\\setupqz.com", "/noe"}));
  EXPECT_EQ(chained->environment, config.environment);
}

TEST_F(DosProgram, AProgramThatIsNotThereIsNotStarted) {
  const char* args[] = {"x", nullptr};
  // Here the directory QZ5 is missing, which gives the path error; the next call finds the root
  // but not the file.
  EXPECT_EQ(program_chain("C:\\QZ5\\setupqz.com", args), DOS_ERR_PATH_NOT_FOUND);
  EXPECT_EQ(program_chain("C:\\setupqz.exe", args), DOS_ERR_FILE_NOT_FOUND);
  EXPECT_FALSE(machine->program.chained().has_value());

  qz5test::write_file(disk() / "RUN.COM", "program");
  std::string started;
  machine->program.set_chain_handler([&](const emu::ChainRequest& request) -> uint16_t {
    started = request.host_path.filename();
    return 11;  // the host refused it
  });
  // The handler's nonzero answer comes back as the call's result, with no exception thrown.
  EXPECT_EQ(program_chain("C:\\RUN.COM", args), 11);
  EXPECT_EQ(started, "RUN.COM");
}
