// A DOS program waiting for a key by polling, on the emulated processor:
// KEYS.COM polling int 16h/01h (with a timer handler) or port 64h, or
// CLOCK.COM drawing the ticks between its tests, while a key source says a
// key will come and types it after the time given. Real
// time against the whole process's CPU time shows what the wait costs;
// the source cannot wait itself, so the keyboard's own sleep is measured.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "dos/program_run.h"
#include "machine.h"
#include "support/temp_dir.h"

namespace {

struct KeyLater : emu::MachineObserver {
  std::chrono::steady_clock::time_point due;
  bool supply_keys(emu::BiosKeyboard& keyboard, bool wait) override {
    if (wait || std::chrono::steady_clock::now() >= due) keyboard.push(0x1C0D);
    return true;
  }
};

void poll(benchmark::State& state, const char* program, const char* mode) {
  qz5test::TempDir temp;
  std::filesystem::copy_file(std::filesystem::path(QZ5_DOS_TEST_PROGRAMS) / program,
                             temp / program);
  for (auto _ : state) {
    emu::MachineConfig config;
    config.drives['C'] = {temp.path()};
    emu::Machine machine(config);
    KeyLater source;
    source.due = std::chrono::steady_clock::now() + std::chrono::milliseconds(state.range(0));
    emu::Observing observing(machine.observers, source);
    emu::ProgramRun run(machine);
    const emu::ProgramOutcome outcome = run.run(std::string("C:\\") + program, {mode});
    if (!outcome.failure.empty()) state.SkipWithError(outcome.failure.c_str());
  }
}

void PollBios(benchmark::State& state) { poll(state, "KEYS.COM", "b"); }
void PollPort(benchmark::State& state) { poll(state, "KEYS.COM", "p"); }
void PollClock(benchmark::State& state) { poll(state, "CLOCK.COM", "3"); }

}  // namespace

BENCHMARK(PollBios)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(PollPort)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(PollClock)->Arg(5000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
