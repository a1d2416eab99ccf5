# Far pointers at the very top of the address space: the transfer area at
# FFFF:FFF0 for a find, and a 64 KB write to a file from FFFF:0010. What
# the services write and read there stays inside the PC. Ends with status
# 0, or 1 when a call failed.
        .code16
        .text
start:
        pushw   %ds
        movw    $0xFFFF, %ax
        movw    %ax, %ds
        movw    $0xFFF0, %dx
        movb    $0x1A, %ah
        int     $0x21
        popw    %ds
        movw    $pattern, %dx
        xorw    %cx, %cx
        movb    $0x4E, %ah
        int     $0x21
        jc      failed
        movw    $name, %dx
        xorw    %cx, %cx
        movb    $0x3C, %ah
        int     $0x21
        jc      failed
        movw    %ax, %bx
        pushw   %ds
        movw    $0xFFFF, %ax
        movw    %ax, %ds
        movw    $0x0010, %dx
        movw    $0xFFFF, %cx
        movb    $0x40, %ah
        int     $0x21
        popw    %ds
        jc      failed
        movb    $0x3E, %ah
        int     $0x21
        movw    $0x4C00, %ax
        int     $0x21
failed: movw    $0x4C01, %ax
        int     $0x21
pattern: .asciz "*.*"
name:    .asciz "TOP.BIN"
