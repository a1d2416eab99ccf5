// Program entry. DOS enters a .COM program with every segment register on
// the prefix segment, and a small-model .EXE program with DS and ES on the
// prefix segment and SS on the data segment (from its header). In both
// cases SS names the data segment, so the start-up is the same: DS, ES and
// SS on the data segment, our own stack, the uninitialised data zeroed, the
// prefix segment recorded, then native_start (start.cpp), which never
// returns.
//
// The compiled code uses the 80386's 32-bit registers and operand prefixes
// throughout, so the processor is checked first, in instructions that any
// 8086 runs, on the stack that DOS gave.

        .code16
        .section .start, "ax"
        .globl _start
_start:
        cld
        movw    %ds, %bx                // the prefix segment
        movw    %ss, %dx                // the data segment
        movw    %dx, %ds
        movw    %dx, %es

        // FLAGS bits 12-15 read as all ones on an 8086 or 8088 whatever is
        // written, as all zeros on an 80286 in real mode; an 80386 keeps
        // bits 12-14 (IOPL and NT) as written.
        pushf
        popw    %ax
        andw    $0x0FFF, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      no_386                  // an 8086 or 8088
        pushf
        popw    %ax
        orw     $0x7000, %ax
        pushw   %ax
        popf
        pushf
        popw    %ax
        testw   $0x7000, %ax
        jz      no_386                  // an 80286
        andw    $0x8FFF, %ax            // IOPL and NT back to 0
        pushw   %ax
        popf
        .globl  native_processor_checked
native_processor_checked:

        movl    $__stack_top, %esp      // SS:ESP, upper half clear
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        movw    %bx, native_prefix_segment
        movw    %dx, native_data_segment
        xorl    %ebp, %ebp
        calll   native_start
1:      hlt
        jmp     1b

no_386:
        movw    $too_old, %dx           // DOS: print the text at DS:DX up to '$'
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4CFF, %ax            // DOS: end with status 255
        int     $0x21
        jmp     no_386

        .section .rodata
too_old:
        .ascii  "This program needs an 80386 processor or later.\r\n$"

        .section .note.GNU-stack, "", @progbits
