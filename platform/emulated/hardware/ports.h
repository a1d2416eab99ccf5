// The emulated PC's I/O ports and interrupt flag: the CRT status register
// (CRT controller base + 6), the CGA colour-select register 3D9h, timer
// channel 2 (43h, 42h) and the system control port 61h with the speaker.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

namespace emu {

class Machine;

// One sound of the speaker: it was switched on (61h bits 0 and 1 both set)
// and off again while timer channel 2 counted `divisor` input clocks per wave.
struct PortWrite {
  uint16_t port;
  uint8_t value;
};

struct ToneEvent {
  uint32_t divisor;     // 1 to 65536 (a programmed 0 counts as 65536)
  double frequency_hz;  // TIMER_CLOCK_HZ / divisor
};

class Ports {
 public:
  static constexpr double TIMER_CLOCK_HZ = 1193182.0;
  static constexpr uint16_t COLOUR_SELECT = 0x3D9;
  static constexpr uint16_t TIMER_CHANNEL_2 = 0x42;
  static constexpr uint16_t TIMER_CONTROL = 0x43;
  static constexpr uint16_t SYSTEM_CONTROL = 0x61;

  explicit Ports(Machine& machine);

  // in al, dx. The CRT status register turns bit 0 over on every read,
  // starting with 0, so a wait for 0 then 1 takes exactly two reads. Ports
  // that nothing answers read FFh.
  uint8_t in(uint16_t port);
  // out dx, al.
  void out(uint16_t port, uint8_t value);

  // cli and sti. The flag starts enabled.
  void disable_interrupts();
  void enable_interrupts();
  bool interrupts_enabled() const { return interrupts_enabled_; }
  uint64_t cli_count() const { return cli_count_; }
  uint64_t sti_count() const { return sti_count_; }

  // The CRT status port of the machine's adapter: 3BAh mono, 3DAh colour.
  uint16_t crt_status_port() const { return crt_status_port_; }
  // Reads made of a port so far; status_reads() for the CRT status port.
  uint64_t reads(uint16_t port) const;
  uint64_t status_reads() const { return reads(crt_status_port_); }

  // Every out so far, in order.
  const std::vector<PortWrite>& writes() const { return writes_; }
  // What the program last wrote to 3D9h (the BIOS writes it on a mode set).
  uint8_t colour_select() const { return colour_select_; }
  uint8_t system_control() const { return system_control_; }
  // The divisor last loaded into timer channel 2 (0 counts as 65536).
  uint32_t timer2_divisor() const { return timer2_divisor_; }
  bool speaker_on() const { return (system_control_ & 0x03) == 0x03; }

  // Forgets the counts, the write log and the tones, for long runs.
  void clear_history();

  // Every tone so far; the machine's observers hear each as it ends.
  const std::vector<ToneEvent>& tones() const { return tones_; }

 private:
  void write_timer_control(uint8_t value);
  void write_timer2(uint8_t value);
  void write_system_control(uint8_t value);

  Machine& machine_;
  uint16_t crt_status_port_;
  uint8_t crt_status_ = 0x01;  // turned over before each read
  uint8_t colour_select_ = 0;
  uint8_t system_control_ = 0;
  // Programs poll the CRT status port for the retrace, so its reads are
  // counted apart from the map of the others.
  uint64_t status_reads_ = 0;
  std::map<uint16_t, uint64_t> reads_;
  std::vector<PortWrite> writes_;

  // Timer channel 2's access mode (43h bits 4-5) and byte order.
  uint8_t timer2_access_ = 3;  // 1 low byte only, 2 high byte only, 3 low then high
  bool timer2_expect_high_ = false;
  uint16_t timer2_latch_ = 0;
  uint32_t timer2_divisor_ = 65536;

  std::vector<ToneEvent> tones_;

  bool interrupts_enabled_ = true;
  uint64_t cli_count_ = 0;
  uint64_t sti_count_ = 0;
};

}  // namespace emu
