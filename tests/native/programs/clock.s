# A clock that polls for a key: shows the timer ticks since it started,
# redrawn between tests for a key (16h/01h), until a key comes; then
# shows the key and ends with status 0. A digit as its argument is a
# video mode to set first (the default is 3).
        .code16
        .text
start:
        movb    $3, %al
        cmpb    $2, 0x80                # " N": the tail's blank, then the digit
        jb      1f
        movb    0x82, %al
        subb    $'0', %al
1:      xorb    %ah, %ah                # the mode set clears the screen
        int     $0x10
        movw    $title, %si
        xorw    %dx, %dx
        call    show
        movw    $label, %si
        movw    $0x0200, %dx
        call    show
        xorb    %ah, %ah
        int     $0x1A
        movw    %dx, first
poll:
        xorb    %ah, %ah                # ticks since the start
        int     $0x1A
        movw    %dx, %ax
        subw    first, %ax
        call    show_count
        movb    $0x01, %ah
        int     $0x16
        jz      poll
        xorb    %ah, %ah                # the key that came
        int     $0x16
        movb    %al, key_shown
        movw    $ended, %si
        movw    $0x0400, %dx
        call    show
        movb    $0x02, %ah              # the cursor under the text
        xorb    %bh, %bh
        movw    $0x0600, %dx
        int     $0x10
        movw    $0x4C00, %ax
        int     $0x21

# Writes the text at SI, up to its 0, from row DH, column DL in 1Eh
# (yellow on blue), a character and attribute at a time.
show:
        movb    $0x02, %ah
        xorb    %bh, %bh
        int     $0x10
        lodsb
        testb   %al, %al
        jz      2f
        movb    $0x09, %ah
        movw    $0x001E, %bx
        movw    $1, %cx
        int     $0x10
        incb    %dl
        jmp     show
2:      ret

# AX as five decimal digits at row 2, column 7.
show_count:
        movw    $digits_end, %di
        movw    $10, %bx
        movw    $5, %cx
3:      xorw    %dx, %dx
        divw    %bx
        addb    $'0', %dl
        decw    %di
        movb    %dl, (%di)
        loop    3b
        movw    $digits, %si
        movw    $0x0207, %dx
        jmp     show

title:  .asciz  "QZ5 clock: a key ends it"
label:  .asciz  "ticks:"
ended:  .ascii  "ended by the key "
key_shown:
        .byte   0, 0
digits: .ascii  "00000"
digits_end:
        .byte   0
first:  .word   0
