# A handler of int 21h that counts the calls and passes each on to the old
# vector by a far jump, as resident programs do: DOS's carry and AX must
# come back through it. Opens a missing file (error 2, carry set) and puts
# the old vector back; ends with the count (2), or 1 when the error was lost.
        .code16
        .text
start:
        movw    $0x3521, %ax
        int     $0x21
        movw    %bx, old
        movw    %es, old + 2
        movw    $0x2521, %ax
        movw    $handler, %dx
        int     $0x21
        movw    $0x3D00, %ax
        movw    $missing, %dx
        int     $0x21
        jnc     bad
        cmpw    $2, %ax
        jne     bad
        pushw   %ds
        movw    $0x2521, %ax
        ldsw    old, %dx
        int     $0x21
        popw    %ds
        movb    count, %al
        movb    $0x4C, %ah
        int     $0x21
bad:    movw    $0x4C01, %ax
        int     $0x21
handler:
        incb    %cs:count
        ljmp    *%cs:old
old:    .word   0, 0
count:  .byte   0
missing: .asciz "NONE.TXT"
