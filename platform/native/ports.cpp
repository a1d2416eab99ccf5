// I/O ports and the interrupt flag.
#include "platform/pc.h"

uint8_t port_in(uint16_t port) {
  uint8_t value;
  asm volatile("inb %w1, %b0" : "=a"(value) : "Nd"(port));
  return value;
}

void port_out(uint16_t port, uint8_t value) {
  asm volatile("outb %b0, %w1" : : "a"(value), "Nd"(port));
}

void cpu_disable_interrupts() {
  // The memory clobber stops the compiler from moving memory accesses across the instruction, so
  // data shared with interrupt handlers is touched after cli.
  asm volatile("cli" ::: "memory");
}

void cpu_enable_interrupts() {
  asm volatile("sti" ::: "memory");
}
