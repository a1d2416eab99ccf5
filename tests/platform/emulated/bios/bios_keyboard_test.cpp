#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "machine.h"
#include "platform/pc.h"

namespace {

// Hands out a list of keys one at a time and records how it was asked.
struct ListSource : emu::MachineObserver {
  std::vector<uint16_t> keys;
  std::vector<bool> asked;  // the wait flag of each request
  std::size_t next = 0;
  bool supply_keys(emu::BiosKeyboard& keyboard, bool wait) override {
    asked.push_back(wait);
    if (next == keys.size()) return false;
    keyboard.push(keys[next++]);
    return true;
  }
};

}  // namespace

TEST(BiosKeyboard, WaitTakesKeysInOrderAndCheckLeavesThem) {
  emu::Machine machine({});
  machine.keyboard.push({0x1E61, 0x4B00});
  machine.keyboard.push(0x011B);
  uint16_t key = 0;
  ASSERT_TRUE(bios_key_check(&key));
  EXPECT_EQ(key, 0x1E61);
  EXPECT_EQ(machine.keyboard.pending(), 3u);
  EXPECT_EQ(bios_key_wait(), 0x1E61);
  EXPECT_EQ(bios_key_wait(), 0x4B00);
  EXPECT_EQ(bios_key_wait(), 0x011B);
  EXPECT_FALSE(bios_key_check(&key));
  EXPECT_EQ(machine.keyboard.keys_taken(), 3u);
}

TEST(BiosKeyboard, WaitingWithNoKeysLeftFailsAtOnce) {
  emu::Machine machine({});
  try {
    bios_key_wait();
    FAIL() << "no exception";
  } catch (const emu::KeysExhausted& error) {
    EXPECT_STREQ(error.what(), "the keys ran out while the program waited for a key");
  }
}

// With no source that can give a key, the tight loop does not sleep: the
// run ends after the limit of tests.
TEST(BiosKeyboard, EndlessPollingForAKeyThatNeverComesFails) {
  emu::Machine machine({});
  uint16_t key = 0;
  const auto started = std::chrono::steady_clock::now();
  for (unsigned i = 1; i < emu::BiosKeyboard::EMPTY_CHECK_LIMIT; ++i) {
    ASSERT_FALSE(bios_key_check(&key));
  }
  EXPECT_THROW(bios_key_check(&key), emu::KeysExhausted);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
}

TEST(BiosKeyboard, AKeyArrivingResetsTheEmptyCheckCount) {
  emu::Machine machine({});
  uint16_t key = 0;
  for (int round = 0; round < 3; ++round) {
    for (unsigned i = 1; i < emu::BiosKeyboard::EMPTY_CHECK_LIMIT; ++i) bios_key_check(&key);
    machine.keyboard.push(0x1C0D);
    ASSERT_TRUE(bios_key_check(&key));
    bios_key_wait();
  }
}

TEST(BiosKeyboard, SourceIsAskedOnlyWhenTheBufferIsEmpty) {
  emu::Machine machine({});
  ListSource source;
  source.keys = {0x1E61, 0x3062};
  emu::Observing observing(machine.observers, source);
  machine.keyboard.push(0x011B);
  EXPECT_EQ(bios_key_wait(), 0x011B);
  EXPECT_TRUE(source.asked.empty());
  uint16_t key = 0;
  ASSERT_TRUE(bios_key_check(&key));
  EXPECT_EQ(key, 0x1E61);
  EXPECT_EQ(bios_key_wait(), 0x1E61);
  EXPECT_EQ(bios_key_wait(), 0x3062);
  EXPECT_EQ(source.asked, (std::vector<bool>{false, true}));
  EXPECT_FALSE(bios_key_check(&key));
  EXPECT_THROW(bios_key_wait(), emu::KeysExhausted);  // the source has nothing more
}

TEST(BiosKeyboard, WaitHookRunsWhenTheProgramStartsToWait) {
  emu::Machine machine({});
  struct Waits : emu::MachineObserver {
    int count = 0;
    void key_wait() override { ++count; }
  } heard;
  emu::Observing observing(machine.observers, heard);
  const int& waits = heard.count;
  machine.keyboard.push(0x1E61);
  bios_key_wait();  // a key was there: no wait
  EXPECT_EQ(waits, 0);
  uint16_t key = 0;
  bios_key_check(&key);
  bios_key_check(&key);
  bios_key_check(&key);  // one run of empty checks
  EXPECT_EQ(waits, 1);
  machine.keyboard.push(0x1E61);
  bios_key_check(&key);
  bios_key_wait();
  bios_key_check(&key);  // a new run
  EXPECT_EQ(waits, 2);
  EXPECT_THROW(bios_key_wait(), emu::KeysExhausted);
  EXPECT_EQ(waits, 3);
}

// A source that says keys will come (a terminal with no input yet) and
// records how long it was asked to wait; one that can wait types its key
// while it waits, else the keyboard sleeps the time itself.
struct LaterSource : emu::MachineObserver {
  bool can_wait = false;
  std::vector<int> waits;
  bool supply_keys(emu::BiosKeyboard&, bool) override { return true; }
  bool wait_for_keys(emu::BiosKeyboard& keyboard, int timeout_ms) override {
    waits.push_back(timeout_ms);
    if (can_wait) keyboard.push(0x1C0D);
    return can_wait;
  }
};

struct FixedTimer : emu::PollTimer {
  int sleeps_ended = 0;
  int ms_to_next_tick() override { return 7; }
  void slept() override { ++sleeps_ended; }
};

// A tight loop of empty tests sleeps from its TESTS_BEFORE_SLEEP-th on, to
// the tick of the timer set (a whole tick without one), and the test that
// slept gives the key that came meanwhile.
TEST(BiosKeyboard, PollingALiveSourceInATightLoopSleepsToTheTick) {
  emu::Machine machine({});
  LaterSource source;
  emu::Observing observing(machine.observers, source);
  uint16_t key = 0;
  for (unsigned i = 1; i < emu::BiosKeyboard::TESTS_BEFORE_SLEEP; ++i) {
    ASSERT_FALSE(bios_key_check(&key));
  }
  EXPECT_TRUE(source.waits.empty());
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(bios_key_check(&key));
  EXPECT_GE(std::chrono::steady_clock::now() - started,
            std::chrono::milliseconds(emu::BiosKeyboard::TICK_MS));
  EXPECT_EQ(source.waits, (std::vector<int>{emu::BiosKeyboard::TICK_MS}));

  FixedTimer timer;
  EXPECT_EQ(machine.keyboard.set_timer(&timer), nullptr);
  EXPECT_FALSE(bios_key_check(&key));  // still in the loop: every test sleeps
  source.can_wait = true;
  ASSERT_TRUE(bios_key_check(&key));
  EXPECT_EQ(key, 0x1C0D);
  EXPECT_EQ(source.waits, (std::vector<int>{emu::BiosKeyboard::TICK_MS, 7, 7}));
  EXPECT_EQ(timer.sleeps_ended, 2);
  EXPECT_EQ(machine.keyboard.set_timer(nullptr), &timer);
}

// Tests between which the program works, on files or for longer than a
// tight loop's turn, never sleep.
TEST(BiosKeyboard, TestsBetweenWorkNeverSleep) {
  const struct {
    const char* work;
    void (*between)(emu::Machine&);
  } cases[] = {
      {"a file call", [](emu::Machine& machine) { machine.keyboard.program_worked(); }},
      {"a longer turn",
       [](emu::Machine&) { std::this_thread::sleep_for(2 * emu::BiosKeyboard::TIGHT_LOOP); }},
  };
  for (const auto& c : cases) {
    emu::Machine machine({});
    LaterSource source;
    emu::Observing observing(machine.observers, source);
    uint16_t key = 0;
    for (unsigned i = 0; i < 3 * emu::BiosKeyboard::TESTS_BEFORE_SLEEP; ++i) {
      ASSERT_FALSE(bios_key_check(&key)) << c.work;
      c.between(machine);
    }
    EXPECT_TRUE(source.waits.empty()) << c.work;
  }
}
