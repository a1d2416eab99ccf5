# Asks this PC for what it does not give, chosen by the first letter of
# its command tail: c an unknown DOS call, v an interrupt nothing serves,
# i an instruction the processor cannot run, j a jump into video memory,
# d a division by zero.
        .code16
        .text
start:
        movb    0x82, %al
        cmpb    $'c', %al
        je      call
        cmpb    $'v', %al
        je      vector
        cmpb    $'i', %al
        je      instruction
        cmpb    $'j', %al
        je      jump
        cmpb    $'d', %al
        je      divide
        movw    $0x4C00, %ax
        int     $0x21
call:   movb    $0x99, %ah
        int     $0x21
        jmp     start
vector: int     $0x33
        jmp     start
instruction:
        ud2
jump:   ljmp    $0xB800, $0x0000
divide: xorb    %bl, %bl
        movw    $1, %ax
        divb    %bl
        jmp     start
