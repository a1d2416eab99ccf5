// Runs the installer on the emulated PC and saves the screen each time it
// waits for a key, in the key feeder's layout (B000 page, B800 page, BIOS
// video state), so that DOSBox's screens and these compare byte for byte.
//   qz5_emulated_screens mono|cga|ega DISK1 DISK2 DRIVE_C OUT_DIR WORD...
// Each WORD is a BIOS key word in hex; the diskette changes by itself at the
// installer's second scan. Snapshots are OUT_DIR/S00.BIN, S01.BIN, ...
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "machine.h"
#include "scripted_keys.h"
#include "session/install_session.h"

namespace {

constexpr uint16_t PAGE_BYTES = 4000;
constexpr uint16_t STATE_OFFSET = 0x49;
constexpr uint16_t STATE_BYTES = 26;

void save(emu::Machine& machine, const std::string& path) {
  std::ofstream out(path, std::ios::binary);
  auto write = [&](uint16_t segment, uint16_t offset, uint16_t count) {
    out.write(reinterpret_cast<const char*>(&machine.memory.at(segment, offset)), count);
  };
  write(0xB000, 0, PAGE_BYTES);
  write(0xB800, 0, PAGE_BYTES);
  write(0x0040, STATE_OFFSET, STATE_BYTES);
  if (!out) throw std::runtime_error("cannot write " + path);
}

emu::Adapter adapter_named(const std::string& name) {
  if (name == "mono") return emu::Adapter::mono;
  if (name == "cga") return emu::Adapter::cga;
  if (name == "ega") return emu::Adapter::ega;
  throw std::runtime_error("unknown adapter " + name);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 6) {
    std::fputs("usage: qz5_emulated_screens mono|cga|ega DISK1 DISK2 DRIVE_C OUT_DIR WORD...\n",
               stderr);
    return 2;
  }
  try {
    emu::MachineConfig config;
    config.adapter = adapter_named(argv[1]);
    config.drives['A'] = {argv[2], argv[3]};
    config.drives['C'] = {argv[4]};
    config.current_drive = 'C';
    config.environment = {"QZ5MARK=native"};
    const std::string out_dir = argv[5];
    std::vector<uint16_t> words;
    for (int i = 6; i < argc; ++i)
      words.push_back(static_cast<uint16_t>(std::stoul(argv[i], nullptr, 16)));

    emu::InstallSession session(config);
    emu::Machine& machine = session.machine();
    frontend::ScriptedKeys keys(words);
    // A screen saved each time the installer starts to wait for a key.
    struct Shots : emu::MachineObserver {
      Shots(emu::Machine& m, std::string dir) : machine(m), out(std::move(dir)) {}
      void key_wait() override {
        char name[16];
        std::snprintf(name, sizeof name, "/S%02d.BIN", shot++);
        save(machine, out + name);
      }
      emu::Machine& machine;
      std::string out;
      int shot = 0;
    } shots(machine, out_dir);
    machine.program.set_echo(false);
    emu::SessionRun run;
    run.args = {"C:\\QZ5INST.COM"};
    run.observers = {&keys, &shots};
    if (session.run(run).how == emu::InstallEnd::How::keys_ran_out) {
      std::fputs("qz5_emulated_screens: the keys ran out\n", stderr);
      return 3;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "qz5_emulated_screens: %s\n", e.what());
    return 1;
  }
  return 0;
}
