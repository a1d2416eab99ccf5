# EXEC: shrinks its block, runs CHILD.COM with a command tail, then ends
# with the child's return code plus 100 (4Dh), or 1 when EXEC failed.
        .code16
        .text
start:
        movw    $stack_top, %sp
        movw    $(stack_top - start + 0x100 + 15) / 16, %bx
        movb    $0x4A, %ah
        int     $0x21
        jc      failed
        movw    %cs, tail_segment
        movw    $child, %dx
        movw    $block, %bx
        movw    $0x4B00, %ax
        int     $0x21
        jc      failed
        movb    $0x4D, %ah
        int     $0x21
        addb    $100, %al
        movb    $0x4C, %ah
        int     $0x21
failed:
        movw    $0x4C01, %ax
        int     $0x21
child:  .asciz  "CHILD.COM"
block:  .word   0                       # the parent's environment
        .word   tail
tail_segment:
        .word   0
        .long   0, 0
tail:   .byte   4
        .ascii  " one\r"
        .space  256
stack_top:
