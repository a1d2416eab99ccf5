// What front ends, tools and tests hear from the machine while the program
// runs, through one interface. Each method has a default that ignores the
// event, so an observer overrides only what it wants.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace emu {

class BiosKeyboard;
struct ToneEvent;

class MachineObserver {
 public:
  virtual ~MachineObserver() = default;

  // The program asks for a key and finds none new; wait tells a wait
  // (16h/00h) from a test (16h/01h, the keyboard port), which must not
  // block. The observer may push keys, and returns true when it did or
  // will; false means none can come.
  virtual bool supply_keys(BiosKeyboard& /*keyboard*/, bool /*wait*/) { return false; }
  // The program polls for a key and has found none for a while: the
  // observer may block up to timeout_ms for one, pushing what comes as
  // supply_keys does. Returns true when it waited so; false when it cannot
  // wait, and the keyboard sleeps the time away itself.
  virtual bool wait_for_keys(BiosKeyboard& /*keyboard*/, int /*timeout_ms*/) { return false; }
  // The program starts to wait for a key with the buffer empty: on a
  // 16h/00h, and on the first of a run of empty 16h/01h tests.
  virtual void key_wait() {}
  // A tone of the speaker has ended.
  virtual void tone(const ToneEvent& /*tone*/) {}
  // A drive has a new medium in (its index among the drive's media).
  virtual void medium_changed(char /*drive*/, size_t /*medium*/) {}
  // The program opens or creates a file.
  virtual void file_activity() {}
  // A read of a file succeeded.
  virtual void file_read() {}
};

// The machine's observers, told in the order they were added.
class Observers {
 public:
  void add(MachineObserver* observer) { list_.push_back(observer); }
  void remove(MachineObserver* observer) {
    list_.erase(std::remove(list_.begin(), list_.end(), observer), list_.end());
  }

  bool supply_keys(BiosKeyboard& keyboard, bool wait) {
    for (MachineObserver* o : list_) {
      if (o->supply_keys(keyboard, wait)) return true;
    }
    return false;
  }
  bool wait_for_keys(BiosKeyboard& keyboard, int timeout_ms) {
    for (MachineObserver* o : list_) {
      if (o->wait_for_keys(keyboard, timeout_ms)) return true;
    }
    return false;
  }
  void key_wait() {
    for (MachineObserver* o : list_) o->key_wait();
  }
  void tone(const ToneEvent& tone) {
    for (MachineObserver* o : list_) o->tone(tone);
  }
  void medium_changed(char drive, size_t medium) {
    for (MachineObserver* o : list_) o->medium_changed(drive, medium);
  }
  void file_activity() {
    for (MachineObserver* o : list_) o->file_activity();
  }
  void file_read() {
    for (MachineObserver* o : list_) o->file_read();
  }

 private:
  std::vector<MachineObserver*> list_;
};

// Adds an observer for the life of the scope.
class Observing {
 public:
  Observing(Observers& observers, MachineObserver& observer)
      : observers_(observers), observer_(observer) {
    observers_.add(&observer_);
  }
  ~Observing() { observers_.remove(&observer_); }
  Observing(const Observing&) = delete;
  Observing& operator=(const Observing&) = delete;

 private:
  Observers& observers_;
  MachineObserver& observer_;
};

}  // namespace emu
