#include <gtest/gtest.h>

#include <chrono>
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

TEST(BiosKeyboard, EndlessPollingForAKeyThatNeverComesFails) {
  emu::Machine machine({});
  uint16_t key = 0;
  for (unsigned i = 1; i < emu::BiosKeyboard::EMPTY_CHECK_LIMIT; ++i) {
    ASSERT_FALSE(bios_key_check(&key));
  }
  EXPECT_THROW(bios_key_check(&key), emu::KeysExhausted);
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

// A source that says keys will come (a terminal with no input yet) keeps a
// polling program going; one that can wait is asked to, else the keyboard
// sleeps the time itself.
TEST(BiosKeyboard, PollingALiveSourceNeverRunsOutAndIdlesOnIt) {
  emu::Machine machine({});
  struct Later : emu::MachineObserver {
    bool can_wait = false;
    std::vector<int> waits;
    bool supply_keys(emu::BiosKeyboard&, bool) override { return true; }
    bool wait_for_keys(emu::BiosKeyboard& keyboard, int timeout_ms) override {
      waits.push_back(timeout_ms);
      if (can_wait) keyboard.push(0x1C0D);
      return can_wait;
    }
  } source;
  emu::Observing observing(machine.observers, source);
  uint16_t key = 0;
  for (unsigned i = 0; i < emu::BiosKeyboard::EMPTY_CHECK_LIMIT + 10; ++i) {
    ASSERT_FALSE(bios_key_check(&key));
  }
  const auto started = std::chrono::steady_clock::now();
  machine.keyboard.idle(30);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(30));
  source.can_wait = true;
  machine.keyboard.idle(30);
  EXPECT_EQ(source.waits, (std::vector<int>{30, 30}));
  ASSERT_TRUE(bios_key_check(&key));
  EXPECT_EQ(key, 0x1C0D);
}

TEST(BiosKeyboard, IdleReturnsAtOnceWhenNoKeyCanCome) {
  emu::Machine machine({});
  uint16_t key = 0;
  bios_key_check(&key);
  const auto started = std::chrono::steady_clock::now();
  machine.keyboard.idle(5000);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}
