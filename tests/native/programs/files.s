# Files through handles: create, write, stamp, close, open, read back,
# seek, the stamp read, find first, a directory made and entered, the
# current directory read, 5Bh refusing a name that exists, a handle
# duplicated. Ends with status 0, or the number of the step that failed.
        .code16
        .text
start:
        movb    $1, %bl                 # step 1: create OUT.TXT
        movw    $out_name, %dx
        xorw    %cx, %cx
        movb    $0x3C, %ah
        int     $0x21
        jc      failed
        movw    %ax, handle
        movb    $2, step                # step 2: write 5 bytes
        movw    handle, %bx
        movw    $5, %cx
        movw    $text, %dx
        movb    $0x40, %ah
        int     $0x21
        jc      fail_step
        cmpw    $5, %ax
        jne     fail_step
        movb    $3, step                # step 3: stamp 1 Feb 1994 10:20:30
        movw    $0x5701, %ax
        movw    handle, %bx
        movw    $(10 << 11) | (20 << 5) | 15, %cx
        movw    $((1994 - 1980) << 9) | (2 << 5) | 1, %dx
        int     $0x21
        jc      fail_step
        movb    $4, step                # step 4: a duplicate, closed first
        movw    handle, %bx
        movb    $0x45, %ah
        int     $0x21
        jc      fail_step
        movw    %ax, %bx
        movb    $0x3E, %ah
        int     $0x21
        jc      fail_step
        movw    handle, %bx
        movb    $0x3E, %ah
        int     $0x21
        jc      fail_step
        movb    $5, step                # step 5: open and read from offset 1
        movw    $0x3D00, %ax
        movw    $out_name, %dx
        int     $0x21
        jc      fail_step
        movw    %ax, handle
        movw    %ax, %bx
        movw    $0x4200, %ax
        xorw    %cx, %cx
        movw    $1, %dx
        int     $0x21
        jc      fail_step
        movw    handle, %bx
        movw    $10, %cx
        movw    $buffer, %dx
        movb    $0x3F, %ah
        int     $0x21
        jc      fail_step
        cmpw    $4, %ax
        jne     fail_step
        cmpl    $0x6F6C6C65, buffer     # "ello"
        jne     fail_step
        movb    $6, step                # step 6: the stamp reads back
        movw    $0x5700, %ax
        movw    handle, %bx
        int     $0x21
        jc      fail_step
        cmpw    $((1994 - 1980) << 9) | (2 << 5) | 1, %dx
        jne     fail_step
        movw    handle, %bx
        movb    $0x3E, %ah
        int     $0x21
        movb    $7, step                # step 7: find *.TXT into our own area
        movw    $area, %dx
        movb    $0x1A, %ah
        int     $0x21
        movw    $pattern, %dx
        xorw    %cx, %cx
        movb    $0x4E, %ah
        int     $0x21
        jc      fail_step
        cmpl    $0x2E54554F, area + 30  # "OUT."
        jne     fail_step
        cmpl    $5, area + 26
        jne     fail_step
        movb    $8, step                # step 8: 5Bh refuses OUT.TXT with 80
        movw    $out_name, %dx
        xorw    %cx, %cx
        movb    $0x5B, %ah
        int     $0x21
        jnc     fail_step
        cmpw    $80, %ax
        jne     fail_step
        movb    $9, step                # step 9: SUB made, entered, read back
        movw    $sub_name, %dx
        movb    $0x39, %ah
        int     $0x21
        jc      fail_step
        movb    $0x3B, %ah
        int     $0x21
        jc      fail_step
        xorb    %dl, %dl
        movw    $buffer, %si
        movb    $0x47, %ah
        int     $0x21
        jc      fail_step
        cmpl    $0x00425553, buffer     # "SUB", 0
        jne     fail_step
        movb    $10, step               # step 10: a missing file is error 2
        movw    $0x3D00, %ax
        movw    $missing, %dx
        int     $0x21
        jnc     fail_step
        cmpw    $2, %ax
        jne     fail_step
        movw    $0x4C00, %ax
        int     $0x21
fail_step:
        movb    step, %bl
failed:
        movb    %bl, %al
        movb    $0x4C, %ah
        int     $0x21
step:   .byte   1
handle: .word   0
out_name: .asciz "OUT.TXT"
pattern:  .asciz "*.TXT"
sub_name: .asciz "SUB"
missing:  .asciz "NONE.TXT"
text:   .ascii  "Hello"
buffer: .space  16
area:   .space  43
