# Console and video output: DOS's 09h, 02h and 40h on standard output, the
# BIOS's write of a character and attribute, the cursor and a scroll. Ends
# with status 7.
        .code16
        .text
start:
        movw    $hello, %dx             # "Hello$" at row 0
        movb    $0x09, %ah
        int     $0x21
        movb    $'!', %dl
        movb    $0x02, %ah
        int     $0x21
        movw    $1, %bx                 # ", handle" through standard output
        movw    $comma_end - comma, %cx
        movw    $comma, %dx
        movb    $0x40, %ah
        int     $0x21
        cmpw    $comma_end - comma, %ax
        jne     failed
        movw    $0x0200, %ax            # the cursor to row 2, column 10
        xorb    %bh, %bh
        movw    $0x020A, %dx
        int     $0x10
        movw    $0x0941, %ax            # three 'A' in attribute 1Eh
        movw    $0x001E, %bx
        movw    $3, %cx
        int     $0x10
        movb    $0x03, %ah              # the cursor stays where it was
        int     $0x10
        cmpw    $0x020A, %dx
        jne     failed
        movw    $0x0601, %ax            # rows 2 to 3 up by one line, blanks in 70h
        movb    $0x70, %bh
        movw    $0x0200, %cx
        movw    $0x034F, %dx
        int     $0x10
        movb    $0x0F, %ah              # mode 3, 80 columns
        int     $0x10
        cmpw    $0x5003, %ax
        jne     failed
        movw    $0x4C07, %ax
        int     $0x21
failed:
        movw    $0x4C01, %ax
        int     $0x21
hello:  .ascii  "Hello$"
comma:  .ascii  ", handle\r\n"
comma_end:
