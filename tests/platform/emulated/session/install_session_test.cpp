#include "session/install_session.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "bios/bios_keys.h"
#include "dosfile/mem_block.h"
#include "hardware/processor_library.h"
#include "media/memory_medium.h"
#include "platform/pc.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

using How = emu::InstallEnd::How;

namespace {

// Keeps the order in which the session's parts were told of the run's end.
struct Log {
  std::vector<std::string> events;
};

class LoggedFrontEnd : public emu::FrontEnd {
 public:
  explicit LoggedFrontEnd(Log& log, bool fails = false) : log_(log), fails_(fails) {}
  void end() override {
    log_.events.push_back("front end ended");
    if (fails_) throw std::runtime_error("the screen file cannot be written");
  }

 private:
  Log& log_;
  bool fails_;
};

// A what-runs that fails as the host fails under it.
class Fails : public emu::Runnable {
 public:
  int run(emu::Machine&, const std::vector<std::string>&) const override {
    throw std::runtime_error("the run failed");
  }
};

emu::SessionRun plain(std::vector<std::string> args) {
  emu::SessionRun run;
  run.args = std::move(args);
  return run;
}

// Types Esc once: in the first field it cancels, and the run goes straight
// to the setup program in the destination.
class Canceller : public emu::MachineObserver {
 public:
  explicit Canceller(bool once = true) : once_(once) {}
  bool supply_keys(emu::BiosKeyboard& keyboard, bool) override {
    if (once_ && typed_) return false;
    typed_ = true;
    keyboard.push(BIOS_KEY_ESC);
    return true;
  }

 private:
  bool once_;
  bool typed_ = false;
};

// A what-runs of the test's own, in place of the built-in installer.
class Returns : public emu::Runnable {
 public:
  explicit Returns(int status) : status_(status) {}
  int run(emu::Machine&, const std::vector<std::string>& args) const override {
    return args.size() == 2 && args[1] == "GO" ? status_ : -2;
  }

 private:
  int status_;
};

}  // namespace

class InstallSessionTest : public ::testing::Test {
 protected:
  InstallSessionTest() {
    fs::create_directories(disk());
    emu::MachineConfig config;
    config.drives['C'] = {disk()};
    session.emplace(config);
    session->machine().program.set_echo(false);
  }
  fs::path disk() const { return temp.path() / "c"; }
  emu::Machine& machine() { return session->machine(); }

  emu::InstallEnd cancelled(std::vector<std::string> args) {
    emu::SessionRun run;
    run.args = std::move(args);
    run.observers = {&canceller};
    return session->run(run);
  }

  qz5test::TempDir temp;
  std::optional<emu::InstallSession> session;
  Canceller canceller;
};

TEST_F(InstallSessionTest, ReturnsWhenTheSetupProgramCannotBeStarted) {
  const emu::InstallEnd end = cancelled({"INSTALL"});
  EXPECT_EQ(end.how, How::returned);
  EXPECT_EQ(end.status, -1);
  EXPECT_FALSE(machine().program.chained().has_value());
}

TEST_F(InstallSessionTest, ChainsToTheSetupProgramInTheDestinationItIsGiven) {
  fs::create_directories(disk() / "APP");
  qz5test::write_file(disk() / "APP" / "setupqz.com", "program");
  const emu::InstallEnd end = cancelled({"INSTALL", "C:\\APP"});
  EXPECT_EQ(end.how, How::chained);
  ASSERT_TRUE(machine().program.chained().has_value());
  EXPECT_EQ(machine().program.chained()->dos_path, "C:\\APP\\setupqz.com");
}

TEST_F(InstallSessionTest, ExitsWithTheStatusTheProgramEndsWith) {
  machine().faults.fail_next(emu::Service::alloc, DOS_ERR_NO_MEMORY);  // no work block
  const emu::InstallEnd end = session->run(plain({"INSTALL"}));
  EXPECT_EQ(end.how, How::exited);
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(machine().program.output(), "Critical Error:  Memory management blown");
}

TEST_F(InstallSessionTest, EndsWhenTheKeysRunOut) {
  const emu::InstallEnd end = session->run(plain({"INSTALL"}));
  EXPECT_EQ(end.how, How::keys_ran_out);
  EXPECT_FALSE(machine().program.chained().has_value());
}

// A run before left the block cut; on a machine just started the installer
// must cut its own block again, or it finds no memory for its work.
TEST_F(InstallSessionTest, StartsAsAProgramJustLoaded) {
  mem_own_block_cut = true;
  const emu::InstallEnd end = cancelled({"INSTALL"});
  EXPECT_EQ(end.how, How::returned);
  EXPECT_TRUE(machine().program.output().empty());
}

TEST_F(InstallSessionTest, RunsWhatItIsGivenInPlaceOfTheInstaller) {
  const Returns program(7);
  emu::SessionRun run;
  run.args = {"C:\\OTHER.COM", "GO"};
  run.program = &program;
  const emu::InstallEnd end = session->run(run);
  EXPECT_EQ(end.how, How::returned);
  EXPECT_EQ(end.status, 7);
}

// The program that follows runs in the same front end, which ends once, at
// the run's end; the observers hear the machine only for the run.
TEST_F(InstallSessionTest, KeepsTheFrontEndThroughAChainAndLetsTheObserversGo) {
  fs::create_directories(disk() / "QZ5");
  qz5test::write_file(disk() / "QZ5" / "SETUPQZ.COM", "program");
  Log log;
  LoggedFrontEnd front_end(log);
  Canceller always(false);
  emu::SessionRun run;
  run.args = {"INSTALL"};
  run.front_end = &front_end;
  run.observers = {&always};
  run.chain = [&](const emu::ChainRequest& request) -> uint16_t {
    log.events.push_back("chain to " + request.dos_path);
    return DOS_ERR_ACCESS_DENIED;  // the host could not start it: the installer goes on
  };
  const emu::InstallEnd end = session->run(run);
  EXPECT_EQ(end.how, How::returned);
  ASSERT_GE(log.events.size(), 2U);
  EXPECT_EQ(log.events[0], "chain to C:\\QZ5\\setupqz.com");
  EXPECT_EQ(log.events.back(), "front end ended");
  EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "front end ended"), 1);
  // The observer that would type Esc for ever is gone: no key comes.
  EXPECT_EQ(session->run(plain({"INSTALL"})).how, How::keys_ran_out);
}

// A front end that fails as it ends fails the run; when the run failed
// already, that failure is the one told.
TEST_F(InstallSessionTest, TellsTheFirstFailureOfTheRunOrItsFrontEnd) {
  const Returns returns(0);
  const Fails fails;
  const struct {
    const emu::Runnable* program;
    const char* told;
  } cases[] = {{&returns, "the screen file cannot be written"}, {&fails, "the run failed"}};
  for (const auto& c : cases) {
    Log log;
    LoggedFrontEnd front_end(log, true);
    emu::SessionRun run = plain({"C:\\OTHER.COM", "GO"});
    run.front_end = &front_end;
    run.program = c.program;
    try {
      session->run(run);
      ADD_FAILURE() << "no failure for " << c.told;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), c.told);
    }
    EXPECT_EQ(log.events, std::vector<std::string>{"front end ended"});
  }
}

namespace {

// A medium that counts how it was made ready and committed.
class CountingMedium : public emu::MemoryMedium {
 public:
  CountingMedium() : emu::MemoryMedium("counted") {}
  void ready() override { ++readied; }
  void commit() override { ++committed; }
  int readied = 0;
  int committed = 0;
};

}  // namespace

// The media are made ready once as the session starts, and committed at a
// normal end and before a chain; a run whose keys ran out commits nothing.
TEST(InstallSessionMedia, AreReadiedOnceAndCommittedAtANormalEndAndBeforeAChain) {
  const auto disk = std::make_shared<CountingMedium>();
  disk->put_file("QZ5\\SETUPQZ.COM", {0xC3});
  emu::MachineConfig config;
  config.media['C'] = {disk};
  emu::InstallSession session(config);
  session.machine().program.set_echo(false);
  EXPECT_EQ(disk->readied, 1);

  EXPECT_EQ(session.run(plain({"INSTALL"})).how, How::keys_ran_out);
  EXPECT_EQ(disk->committed, 0);

  Canceller canceller;
  int committed_at_chain = -1;
  emu::SessionRun run = plain({"INSTALL"});
  run.observers = {&canceller};
  run.chain = [&](const emu::ChainRequest&) -> uint16_t {
    committed_at_chain = disk->committed;
    throw emu::ProgramChained{};
  };
  EXPECT_EQ(session.run(run).how, How::chained);
  EXPECT_EQ(committed_at_chain, 1);
  EXPECT_EQ(disk->committed, 2);  // and at the end: a commit with nothing new does nothing
  EXPECT_EQ(disk->readied, 1);
}

// The built-in installer runs on the BIOS and DOS services alone: the
// processor's library, slow to load, stays out of a run that starts no
// program.
TEST_F(InstallSessionTest, LoadsNoProcessorLibraryForTheBuiltInInstaller) {
  const emu::InstallEnd end = cancelled({"INSTALL"});
  EXPECT_EQ(end.how, How::returned);
  EXPECT_FALSE(emu::processor_library_loaded());
}
