# Vectors: a timer handler (1Ch) that counts ticks, waited for until it
# has run twice; a Ctrl-C handler (23h) that counts and returns, after
# which DOS reads the key again. Ends with status 10 times the Ctrl-C
# count plus the key read (1 for 'x'), or 99 when the ticks never came.
        .code16
        .text
start:
        movw    $0x251C, %ax
        movw    $timer, %dx
        int     $0x21
        movw    $0x2523, %ax
        movw    $break, %dx
        int     $0x21
        movw    $0x40, %ax
        movw    %ax, %es
        movw    %es:0x6C, %bx
        addw    $200, %bx               # at most 200 ticks (11 s)
        sti
1:      cmpw    $2, ticks
        jae     2f
        cmpw    %es:0x6C, %bx
        jne     1b
        movw    $0x4C63, %ax
        int     $0x21
2:      movb    $0x08, %ah              # a key, with Ctrl-C checked
        int     $0x21
        xorb    %ah, %ah
        subb    $'w', %al
        movb    breaks, %bl
        imulw   $10, %bx, %bx
        addb    %bl, %al
        movb    $0x4C, %ah
        int     $0x21
timer:  incw    %cs:ticks
        iret
break:  incb    %cs:breaks
        iret
ticks:  .word   0
breaks: .byte   0
