# EXEC's other subfunctions: 05h is refused with error 1; 03h loads
# RELOC.EXE as an overlay into a block of its own, relocated by 1234h;
# 01h loads CHILD.COM without starting it, which this program then starts
# itself at the entry the parameter block gives, after checking the
# child's FCBs (drive C: and Z:, which is not there) and the drive flags
# FF00h that DOS put at the top of the child's stack. Ends with the
# overlay's relocated word less 1234h, or 101 to 107 for the step that
# failed.
        .code16
        .text
start:
        movw    $stack_top, %sp
        movw    $(stack_top - start + 0x100 + 15) / 16, %bx
        movb    $0x4A, %ah
        int     $0x21
        movb    $101, %cl
        movw    $child, %dx
        movw    $block, %bx
        movw    $0x4B05, %ax
        int     $0x21
        jnc     failed
        cmpw    $1, %ax
        jne     failed

        movb    $102, %cl
        movb    $0x48, %ah
        movw    $0x100, %bx
        int     $0x21
        jc      failed
        movw    %ax, overlay
        movw    $reloc, %dx
        movw    $overlay, %bx
        movw    $0x4B03, %ax
        int     $0x21
        jc      failed
        movw    overlay, %es
        movw    %es:7, %ax              # the relocated word of RELOC.EXE's image
        subw    $0x1234, %ax
        movb    %al, relocated

        movb    $103, %cl
        movw    %cs, tail_segment
        movw    %cs, fcb1_segment
        movw    %cs, fcb2_segment
        movw    %cs, %ax
        movw    %ax, %es
        movw    $child, %dx
        movw    $block, %bx
        movw    $0x4B01, %ax
        int     $0x21
        jc      failed
        cmpb    $1, started             # back here once the child has ended
        je      ended
        movb    $104, %cl
        movb    $0x62, %ah              # the child is the current process
        int     $0x21
        cmpw    entry_cs, %bx
        jne     failed
        cmpw    $0x100, entry_ip
        jne     failed
        movb    $107, %cl
        movw    stack_ss, %es
        movw    stack_sp, %di
        cmpw    $0xFF00, %es:(%di)
        jne     failed
        movw    %bx, %es
        cmpw    $0x5303, %es:0x5C       # drive 3, then the name's 'S'
        jne     failed
        cmpb    $26, %es:0x6C
        jne     failed
        movb    $1, started
        cli
        movw    stack_ss, %ss
        movw    stack_sp, %sp
        sti
        movw    %bx, %ds
        movw    %bx, %es
        ljmp    *%cs:entry_ip

ended:
        movw    %cs, %ax
        movw    %ax, %ds
        movb    $105, %cl
        movb    $0x4D, %ah
        int     $0x21
        cmpw    $42, %ax
        jne     failed
        movb    $106, %cl
        movb    $0x62, %ah
        int     $0x21
        movw    %cs, %ax
        cmpw    %ax, %bx
        jne     failed
        movb    relocated, %al
        movb    $0x4C, %ah
        int     $0x21
failed:
        movb    %cl, %al
        movb    $0x4C, %ah
        int     $0x21

child:  .asciz  "CHILD.COM"
reloc:  .asciz  "RELOC.EXE"
overlay:
        .word   0, 0x1234               # load segment, relocation factor
started:
        .byte   0
relocated:
        .byte   0
block:  .word   0
        .word   tail
tail_segment:
        .word   0
        .word   fcb1
fcb1_segment:
        .word   0
        .word   fcb2
fcb2_segment:
        .word   0
stack_sp:
        .word   0
stack_ss:
        .word   0
entry_ip:
        .word   0
entry_cs:
        .word   0
fcb1:   .byte   3
        .ascii  "SETUP   TXT"
fcb2:   .byte   26
        .ascii  "           "
tail:   .byte   4
        .ascii  " one\r"
        .space  256
stack_top:
