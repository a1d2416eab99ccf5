# Critical errors: an int 24h handler that records what DOS gives it (AH,
# AL, DI and the device header's attribute high byte at BP:SI+4) and
# answers as the command tail's first letter says: r retry, f fail,
# i ignore, a abort. With r, f and a it creates OUT.TMP; with i it creates
# it and writes three bytes. Then it shows, in hex: AH AL DI attribute,
# the handler's calls, the carry and AX's low byte of the call, then the
# error and its class as 59h gave them in the handler; ends with status 0. With p it runs itself with "a" and shows 4Dh's AX.
# With d it ignores a fault reading 1200 bytes of DATA.BIN into a buffer
# of EEh bytes, reads the next byte into the buffer's first, and writes
# the buffer to OUT.TMP; it shows the ignored read's.
        .code16
        .text
start:
        movw    $stack_top, %sp
        movw    $(stack_top - start + 0x100 + 15) / 16, %bx
        movb    $0x4A, %ah
        int     $0x21
        movb    0x82, %al
        cmpb    $'p', %al
        je      parent
        movb    $1, answer
        cmpb    $'r', %al
        je      1f
        movb    $3, answer
        cmpb    $'f', %al
        je      1f
        movb    $2, answer
        cmpb    $'a', %al
        je      1f
        movb    $0, answer
1:      movw    $0x2524, %ax
        movw    $handler, %dx
        int     $0x21
        cmpb    $'d', 0x82
        je      read_ignored
        movb    $0x3C, %ah
        xorw    %cx, %cx
        movw    $name, %dx
        int     $0x21
        call    record
        cmpb    $'i', 0x82
        jne     2f
        movw    %ax, %bx
        movb    $0x40, %ah
        movw    $3, %cx
        movw    $name, %dx
        int     $0x21
        call    record
2:      movw    result, %bx
        movb    result_flags, %bh       # the carry, in bit 0
        movb    seen_ah, %al
        call    show_byte
        movb    seen_al, %al
        call    show_byte
        movb    seen_di, %al
        call    show_byte
        movb    seen_attribute, %al
        call    show_byte
        movb    calls, %al
        call    show_byte
        movb    %bh, %al
        andb    $1, %al
        call    show_byte
        movb    %bl, %al
        call    show_byte
        movb    seen_error, %al
        call    show_byte
        movb    seen_class, %al
        call    show_byte
        movw    $0x4C00, %ax
        int     $0x21

read_ignored:
        movw    $0x3D00, %ax
        movw    $data, %dx
        int     $0x21
        movw    %ax, %bx
        movb    $0x3F, %ah
        movw    $1200, %cx
        movw    $buffer, %dx
        int     $0x21
        call    record
        movb    $0x3F, %ah              # where the file went on: into the first byte
        movw    $1, %cx
        int     $0x21
        movb    $0x3C, %ah
        xorw    %cx, %cx
        movw    $name, %dx
        int     $0x21
        movw    %ax, %bx
        movb    $0x40, %ah
        movw    $1200, %cx
        movw    $buffer, %dx
        int     $0x21
        jmp     2b

parent:
        movw    %cs, tail_segment
        movw    $self, %dx
        movw    $block, %bx
        movw    $0x4B00, %ax
        int     $0x21
        movb    $0x4D, %ah
        int     $0x21
        movw    %ax, %bx
        movb    %bh, %al
        call    show_byte
        movb    %bl, %al
        call    show_byte
        movw    $0x4C00, %ax
        int     $0x21

record:                                 # AX and the flags of the call
        movw    %ax, result
        pushw   %ax
        lahf
        movb    %ah, result_flags
        popw    %ax
        ret

handler:
        incb    %cs:calls
        movb    %ah, %cs:seen_ah
        movb    %al, %cs:seen_al
        movw    %di, %ax
        movb    %al, %cs:seen_di
        pushw   %es
        movw    %bp, %es
        movb    %es:5(%si), %al
        movb    %al, %cs:seen_attribute
        popw    %es
        pushw   %bx
        pushw   %cx
        movb    $0x59, %ah
        xorw    %bx, %bx
        int     $0x21
        movb    %al, %cs:seen_error
        movb    %bh, %cs:seen_class
        popw    %cx
        popw    %bx
        movb    %cs:answer, %al
        iret

show_byte:                              # AL as two hex digits and a space
        pushw   %ax
        shrb    $4, %al
        call    show_digit
        popw    %ax
        call    show_digit
        movb    $' ', %al
        jmp     show_char
show_digit:
        andb    $0x0F, %al
        addb    $'0', %al
        cmpb    $'9', %al
        jbe     show_char
        addb    $'A' - '9' - 1, %al
show_char:
        pushw   %bx
        movb    $0x0E, %ah
        xorw    %bx, %bx
        int     $0x10
        popw    %bx
        ret

answer: .byte   0
result: .word   0
result_flags:
        .byte   0
calls:  .byte   0
seen_ah:
        .byte   0
seen_al:
        .byte   0
seen_di:
        .byte   0
seen_attribute:
        .byte   0xEE
seen_error:
        .byte   0
seen_class:
        .byte   0
name:   .asciz  "OUT.TMP"
self:   .asciz  "CRIT.COM"
data:   .asciz  "DATA.BIN"
buffer: .fill   1200, 1, 0xEE
block:  .word   0
        .word   tail
tail_segment:
        .word   0
        .long   0, 0
tail:   .byte   2
        .ascii  " a\r"
        .space  128
stack_top:
