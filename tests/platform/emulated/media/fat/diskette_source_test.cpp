// A drive given one path: the diskette is changed by replacing what the
// path holds, and the drive reads it again at the next scan.
#include <gtest/gtest.h>

#include <fstream>

#include "archival_writer.h"
#include "image_support.h"
#include "key_script.h"
#include "media/fat/diskette_source.h"
#include "scripted_keys.h"
#include "session/install_session.h"

namespace qz5test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> names_found(emu::Machine& machine) {
  uint8_t area[43] = {};
  machine.files.set_dta(area);
  std::vector<std::string> names;
  for (uint16_t status = machine.files.find_first("A:*.*", 0); status == 0;
       status = machine.files.find_next()) {
    names.push_back(machine.files.found_name());
  }
  return names;
}

// Puts the image at the path as a user would: a new file moved over it.
void replace(const fs::path& path, const fs::path& image) {
  fs::copy_file(image, path.string() + ".new", fs::copy_options::overwrite_existing);
  fs::rename(path.string() + ".new", path);
}

TEST(DisketteSource, AScanAfterTheFileIsReplacedReadsTheNewDiskette) {
  PrivateTemp temp;
  TempDir dir;
  make_image(dir / "one.img", 720, {{"ONE.TXT", Bytes{'1'}, {}, ""}});
  make_image(dir / "two.img", 1440, {{"TWO.TXT", Bytes{'2'}, {}, ""}, {"TOO.TXT", {}, {}, ""}});
  const fs::path drive = dir / "drive";
  fs::copy_file(dir / "one.img", drive);
  emu::MachineConfig config;
  config.drives['A'] = {drive};
  config.current_drive = 'A';
  emu::Machine machine(config);

  EXPECT_EQ(names_found(machine), std::vector<std::string>{"ONE.TXT"});
  EXPECT_EQ(names_found(machine), std::vector<std::string>{"ONE.TXT"});  // unchanged: kept
  const std::string first = machine.files.drive_contents('A');
  EXPECT_EQ(first.rfind("1 entries, read at ", 0), 0u) << first;

  // An archival image now, and then one that cannot be read, then none.
  write_bytes_to(dir / "two.imd", image_disk_file(read_file(dir / "two.img"), layout_of_kb(1440)));
  replace(drive, dir / "two.imd");
  EXPECT_EQ(names_found(machine), (std::vector<std::string>{"TOO.TXT", "TWO.TXT"}));
  EXPECT_EQ(machine.files.drive_contents('A').rfind("2 entries, read at ", 0), 0u);

  Bytes cut = read_file(dir / "two.imd");
  cut.resize(cut.size() / 2);
  write_bytes_to(dir / "cut.imd", cut);
  replace(drive, dir / "cut.imd");
  uint8_t area[43] = {};
  machine.files.set_dta(area);
  EXPECT_EQ(machine.files.find_first("A:*.*", 0), 3);  // no path while no diskette reads
  EXPECT_EQ(machine.files.drive_contents('A').rfind("ImageDisk image damaged: cut short", 0), 0u)
      << machine.files.drive_contents('A');

  fs::remove(drive);
  EXPECT_EQ(machine.files.find_first("A:*.*", 0), 3);
  EXPECT_EQ(machine.files.drive_contents('A'), "no diskette");

  replace(drive, dir / "one.img");
  EXPECT_EQ(names_found(machine), std::vector<std::string>{"ONE.TXT"});
  EXPECT_EQ(read_file(dir / "two.imd").size() / 2, cut.size());  // sources never written
}

// Replaces the drive's file with diskette 2 at the installer's prompt for
// it, once diskette 1's file is installed.
class ChangeAtPrompt : public emu::MachineObserver {
 public:
  ChangeAtPrompt(fs::path installed, fs::path drive, fs::path second)
      : installed_(std::move(installed)), drive_(std::move(drive)), second_(std::move(second)) {}
  void key_wait() override {
    if (!changed_ && fs::exists(installed_)) {
      replace(drive_, second_);
      changed_ = true;
    }
  }
  bool changed() const { return changed_; }

 private:
  fs::path installed_, drive_, second_;
  bool changed_ = false;
};

TEST(DisketteSource, TheInstallerTakesTheSecondDisketteFromTheSamePath) {
  PrivateTemp temp;
  TempDir dir, c;
  const Bytes whole(3000, 'w');
  make_image(dir / "one.img", 1440, {{"ONE.TXT", Bytes(700, '1'), {}, ""}});
  make_image(dir / "two.img", 720,
             {{"WHOLE.TXT", whole, {}, ""}, {"MARKED.TXT", Bytes(2000, 'm'), {}, ""}});
  // Diskette 2 as an archival image whose MARKED.TXT has a bad sector:
  // WHOLE.TXT takes clusters 2 to 4 (sectors 14 to 19), MARKED.TXT from 20.
  ArchivalOptions options;
  options.bad = {21};
  write_bytes_to(dir / "two.imd",
                 image_disk_file(read_file(dir / "two.img"), layout_of_kb(720), options));
  const fs::path drive = dir / "drive";
  fs::copy_file(dir / "one.img", drive);

  emu::MachineConfig config;
  config.drives['A'] = {drive};
  config.drives['C'] = {c.path()};
  config.current_drive = 'C';
  emu::InstallSession session(config);
  session.machine().program.set_echo(false);
  ChangeAtPrompt change(c / "QZ5" / "ONE.TXT", drive, dir / "two.imd");
  // The source drive, the destination, a key at each diskette's prompt, and
  // one at the installer's message that it cannot install the marked file.
  frontend::ScriptedKeys keys(frontend::parse_key_script("<Enter><Enter>xxx"));
  emu::SessionRun run;
  run.args = {"INSTALL"};
  run.observers = {&change, &keys};
  run.chain = [](const emu::ChainRequest&) -> uint16_t { throw emu::ProgramChained{}; };
  session.run(run);

  EXPECT_TRUE(change.changed());
  EXPECT_EQ(read_file(c / "QZ5" / "ONE.TXT"), Bytes(700, '1'));
  EXPECT_EQ(read_file(c / "QZ5" / "WHOLE.TXT"), whole);  // what can be read is installed
  EXPECT_FALSE(fs::exists(c / "QZ5" / "MARKED.TXT"));  // its header read failed
  EXPECT_EQ(read_file(dir / "two.imd").size(), fs::file_size(drive));
}

}  // namespace
}  // namespace qz5test
