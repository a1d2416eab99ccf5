// Software interrupts for the C++ side. Each routine takes a Registers
// record (registers.h) on the stack, loads the registers from it, calls the
// interrupt and stores the registers and flags back. All 32-bit registers of
// the caller are kept, since neither DOS nor the BIOS promises to keep the
// upper halves.

        .code16
        .text

// Record offsets.
        .set R_AX, 0
        .set R_BX, 2
        .set R_CX, 4
        .set R_DX, 6
        .set R_SI, 8
        .set R_DI, 10
        .set R_DS, 12
        .set R_ES, 14
        .set R_FLAGS, 16

// void int21(Registers*): DOS, with DS and ES from the record.
        .globl int21
int21:
        pushal
        pushw   %ds
        pushw   %es
        movl    40(%esp), %esi          // 32 pushal + 4 segments + 4 return
        pushl   %esi
        movw    R_AX(%si), %ax
        movw    R_BX(%si), %bx
        movw    R_CX(%si), %cx
        movw    R_DX(%si), %dx
        movw    R_DI(%si), %di
        movw    R_ES(%si), %es
        pushw   R_DS(%si)
        movw    R_SI(%si), %si
        popw    %ds
        movw    %ss, %cs:saved_ss
        movw    %sp, %cs:saved_sp
        int     $0x21
        movw    %cs:saved_ss, %ss       // loading SS holds interrupts off
        movw    %cs:saved_sp, %sp       // for this one instruction
        pushw   %si
        pushfw
        movw    %ss, %si                // SS is the data segment
        movw    %si, %ds
        movl    4(%esp), %esi
        popw    R_FLAGS(%si)
        popw    R_SI(%si)
        movw    %ax, R_AX(%si)
        movw    %bx, R_BX(%si)
        movw    %cx, R_CX(%si)
        movw    %dx, R_DX(%si)
        movw    %di, R_DI(%si)
        movw    %es, R_ES(%si)
        popl    %esi
        popw    %es
        popw    %ds
        popal
        retl

// Loads AX, BX, CX, DX from the record at 36(%esp) after pushal, keeping the
// record's address on the stack.
        .macro load_abcd
        pushal
        movl    36(%esp), %esi
        pushl   %esi
        movw    R_AX(%si), %ax
        movw    R_BX(%si), %bx
        movw    R_CX(%si), %cx
        movw    R_DX(%si), %dx
        .endm

        .macro store_abcd
        pushfw
        movl    2(%esp), %esi
        popw    R_FLAGS(%si)
        movw    %ax, R_AX(%si)
        movw    %bx, R_BX(%si)
        movw    %cx, R_CX(%si)
        movw    %dx, R_DX(%si)
        popl    %esi
        popal
        retl
        .endm

// void int10(Registers*): BIOS video, SP kept in a static word.
        .globl int10
int10:
        load_abcd
        movw    %sp, video_saved_sp
        int     $0x10
        movzwl  video_saved_sp, %esp
        store_abcd

// void int10_unguarded(Registers*): BIOS video, no stack guard.
        .globl int10_unguarded
int10_unguarded:
        load_abcd
        int     $0x10
        store_abcd

// void int16(Registers*): BIOS keyboard.
        .globl int16
int16:
        load_abcd
        int     $0x16
        store_abcd

// SS:SP across a DOS call, in the code segment where they can be found
// whatever DOS leaves in the other segment registers.
saved_ss:
        .word   0
saved_sp:
        .word   0

        .bss
        .balign 2
video_saved_sp:
        .space  2

        .section .note.GNU-stack, "", @progbits
