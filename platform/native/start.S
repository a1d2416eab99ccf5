// Program entry. DOS enters a .COM program with every segment register on
// the prefix segment, and a small-model .EXE program with DS and ES on the
// prefix segment and SS on the data segment (from its header). In both
// cases SS names the data segment, so the start-up is the same: DS, ES and
// SS on the data segment, our own stack, the uninitialised data zeroed, the
// prefix segment recorded, then native_start (start.cpp), which never
// returns.

        .code16
        .section .start, "ax"
        .globl _start
_start:
        cld
        movw    %ds, %bx                // the prefix segment
        movw    %ss, %dx                // the data segment
        movw    %dx, %ds
        movw    %dx, %es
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

        .section .note.GNU-stack, "", @progbits
