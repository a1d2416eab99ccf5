/* A small-model .EXE program: the code in its own segment from offset 0,
   then, from the next paragraph, the data segment, which also holds the
   uninitialised data and the stack. Code addresses are offsets in CS, data
   addresses offsets in DS = SS. The first bytes of the data segment are left
   unused so that no object has the address 0. */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
  .text 0 : { KEEP(*(.start)) *(.text .text.*) }
  ASSERT(SIZEOF(.text) <= 0x10000, "the code outgrows its 64 KB segment")
  __data_paragraph = (SIZEOF(.text) + 15) >> 4;
  __data_base = __data_paragraph * 16;
  .rodata 16 : AT(__data_base + ADDR(.rodata)) { *(.rodata .rodata.*) }
  .data : AT(__data_base + ADDR(.data)) {
    *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT(.init_array.*) .init_array))
    __init_array_end = .;
  }
  __image_end = .;
  .bss (NOLOAD) : {
    . = ALIGN(2);
    __bss_start = .;
    *(.bss .bss.* COMMON)
    . = ALIGN(2);
    __bss_end = .;
  }
  . = ALIGN(16);
  . += STACK_SIZE;
  __stack_top = .;
  ASSERT(__stack_top <= 0xFFFE, "data and stack outgrow their 64 KB segment")
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array*) }
}
