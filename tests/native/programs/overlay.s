# Code read in from a file replaces code that already ran: a routine that
# gives 1 is called, then PATCH.BIN is read over it and it is called again.
# Ends with what the second call gave (2 from the file's code).
        .code16
        .text
start:
        call    routine
        movw    $0x3D00, %ax
        movw    $patch, %dx
        int     $0x21
        jc      failed
        movw    %ax, %bx
        movw    $3, %cx
        movw    $routine, %dx
        movb    $0x3F, %ah
        int     $0x21
        jc      failed
        call    routine
        movb    $0x4C, %ah
        int     $0x21
failed: movw    $0x4C01, %ax
        int     $0x21
routine:
        movb    $1, %al
        ret
patch:  .asciz  "PATCH.BIN"
