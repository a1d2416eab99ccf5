# Keys: the ways a program waits for a key, chosen by the command tail's
# first letter, each ending with a status that tells what it saw.
#   b  polls int 16h/01h with a timer handler (1Ch) counting; shows the key
#      and ends with the handler's count (at most 99). s and i do the same
#      polling int 21h/0Bh and the console's input status (4406h).
#   p  polls port 64h, reads the make and the release code at 60h, then
#      takes the key with int 16h/00h: 0 when all three agree, else 1 to 3.
#   c  Ctrl-Break (1Bh) and Ctrl-C (23h) handlers counting, a key read with
#      21h/08h and shown: 16 times the 23h count plus the 1Bh count.
#   d  a 23h handler counting; a key read with 16h/00h, then 'z' written
#      with 21h/02h: 16 times the 23h count, plus 1 when the key was 0000h.
#   o  a 23h handler counting, BREAK ON (33h), a key read with 16h/00h,
#      then the date (2Ah): 16 times the 23h count plus BREAK as 33h gives it.
#   x  a key read with 21h/01h and no handler of its own: status 5.
#   k  a 23h handler that counts and returns by retf with the carry clear,
#      a key read with 21h/08h and shown: 16 times the 23h count.
#   q  a 23h handler that returns by retf with the carry set, then as x.
#   w  a 23h handler counting, "abc" written with 21h/02h: 16 times the
#      23h count. m does the same writing "abc" with 21h/09h.
#   n  "abc" written with 21h/02h and no handler of its own: status 0.
#   r  reads its own first byte again (21h/42h and 3Fh) between tests
#      with int 16h/01h, shows the key and ends with status 0.
#   e  runs itself with "x" (g: with "q", f: with "n") and ends with 16
#      times the child's end type plus its status (4Dh), or 99 when EXEC
#      failed.
        .code16
        .text
start:
        movw    $stack_top, %sp
        movb    0x82, %al
        cmpb    $'b', %al
        je      bios_poll
        cmpb    $'s', %al
        je      bios_poll
        cmpb    $'i', %al
        je      bios_poll
        cmpb    $'p', %al
        je      port_poll
        cmpb    $'c', %al
        je      break_read
        cmpb    $'d', %al
        je      break_bios
        cmpb    $'o', %al
        je      break_on
        cmpb    $'x', %al
        je      plain_read
        cmpb    $'k', %al
        je      retf_continue
        cmpb    $'q', %al
        je      retf_abort
        cmpb    $'g', %al
        je      run_child_q
        cmpb    $'e', %al
        je      run_child
        cmpb    $'w', %al
        je      write_chars
        cmpb    $'m', %al
        je      write_string
        cmpb    $'n', %al
        je      write_plain
        cmpb    $'f', %al
        je      run_child_n
        cmpb    $'r', %al
        je      read_poll
        movw    $0x4C63, %ax
        int     $0x21

bios_poll:
        movw    $0x251C, %ax
        movw    $timer, %dx
        int     $0x21
        sti
1:      call    key_ready
        jz      1b
        xorb    %ah, %ah
        int     $0x16
        call    show
        movb    ticks, %al
        cmpb    $99, %al
        jbe     2f
        movb    $99, %al
2:      movb    $0x4C, %ah
        int     $0x21

read_poll:
        movw    $0x3D00, %ax
        movw    $self, %dx
        int     $0x21
        jc      5f
        movw    %ax, %bx
4:      movw    $0x4200, %ax            # back to the start, a byte read
        xorw    %cx, %cx
        xorw    %dx, %dx
        int     $0x21
        movb    $0x3F, %ah
        movw    $1, %cx
        movw    $byte_read, %dx
        int     $0x21
        movb    $0x01, %ah
        int     $0x16
        jz      4b
        xorb    %ah, %ah
        int     $0x16
        call    show
        movw    $0x4C00, %ax
        int     $0x21
5:      movw    $0x4C63, %ax
        int     $0x21

port_poll:
        call    port_code
        movb    %al, %bl
        call    port_code
        movb    %al, %bh
        xorb    %ah, %ah
        int     $0x16
        movw    $0x4C01, %cx
        cmpb    %ah, %bl
        jne     3f
        incb    %cl
        orb     $0x80, %ah
        cmpb    %ah, %bh
        jne     3f
        xorb    %cl, %cl
3:      movw    %cx, %ax
        int     $0x21
key_ready:                              # ZF clear when a key waits, by the tail's way
        cmpb    $'s', 0x82
        je      3f
        cmpb    $'i', 0x82
        je      4f
        movb    $0x01, %ah
        int     $0x16
        ret
3:      movb    $0x0B, %ah
        int     $0x21
        testb   %al, %al
        ret
4:      movw    $0x4406, %ax
        xorw    %bx, %bx
        int     $0x21
        testb   %al, %al
        ret
port_code:                              # waits for a code at 60h
        inb     $0x64, %al
        testb   $1, %al
        jz      port_code
        inb     $0x60, %al
        ret

break_read:
        movw    $0x251B, %ax
        movw    $on_break, %dx
        int     $0x21
        call    take_23h
        movb    $0x08, %ah
        int     $0x21
        call    show
        movb    breaks, %al
        shlb    $4, %al
        addb    bios_breaks, %al
        movb    $0x4C, %ah
        int     $0x21

break_bios:
        call    take_23h
        xorb    %ah, %ah
        int     $0x16
        movb    $0, %bl
        testw   %ax, %ax
        jnz     4f
        movb    $1, %bl
4:      movb    $0x02, %ah
        movb    $'z', %dl
        int     $0x21
        movb    breaks, %al
        shlb    $4, %al
        addb    %bl, %al
        movb    $0x4C, %ah
        int     $0x21

break_on:
        call    take_23h
        movw    $0x3301, %ax
        movb    $1, %dl
        int     $0x21
        xorb    %ah, %ah
        int     $0x16
        movb    $0x2A, %ah
        int     $0x21
        movw    $0x3300, %ax
        int     $0x21
        movb    breaks, %al
        shlb    $4, %al
        addb    %dl, %al
        movb    $0x4C, %ah
        int     $0x21

plain_read:
        movb    $0x01, %ah
        int     $0x21
        movw    $0x4C05, %ax
        int     $0x21

retf_continue:
        movw    $0x2523, %ax
        movw    $retf_clear, %dx
        int     $0x21
        movb    $0x08, %ah
        int     $0x21
        call    show
        movb    breaks, %al
        shlb    $4, %al
        movb    $0x4C, %ah
        int     $0x21
retf_abort:
        movw    $0x2523, %ax
        movw    $retf_set, %dx
        int     $0x21
        jmp     plain_read

write_chars:
        call    take_23h
write_plain:
        movb    $'a', %dl
6:      movb    $0x02, %ah
        int     $0x21
        incb    %dl
        cmpb    $'d', %dl
        jne     6b
        jmp     end_breaks
write_string:
        call    take_23h
        movw    $abc, %dx
        movb    $0x09, %ah
        int     $0x21
end_breaks:
        movb    breaks, %al
        shlb    $4, %al
        movb    $0x4C, %ah
        int     $0x21

run_child_n:
        movb    $'n', tail + 2
        jmp     run_child
run_child_q:
        movb    $'q', tail + 2
run_child:
        movw    $(stack_top - start + 0x100 + 15) / 16, %bx
        movb    $0x4A, %ah
        int     $0x21
        movw    %cs, tail_segment
        movw    $self, %dx
        movw    $block, %bx
        movw    $0x4B00, %ax
        int     $0x21
        jc      5f
        movb    $0x4D, %ah
        int     $0x21
        shlb    $4, %ah
        addb    %ah, %al
        movb    $0x4C, %ah
        int     $0x21
5:      movw    $0x4C63, %ax
        int     $0x21

take_23h:
        movw    $0x2523, %ax
        movw    $on_control_c, %dx
        int     $0x21
        ret
show:                                   # AL by teletype
        movb    $0x0E, %ah
        xorw    %bx, %bx
        int     $0x10
        ret
timer:  incb    %cs:ticks
        iret
on_break:
        incb    %cs:bios_breaks
        iret
on_control_c:
        incb    %cs:breaks
        iret
retf_clear:
        incb    %cs:breaks
        clc
        lret
retf_set:
        stc
        lret

ticks:  .byte   0
breaks: .byte   0
bios_breaks:
        .byte   0
abc:    .ascii  "abc$"
self:   .asciz  "KEYS.COM"
byte_read:
        .byte   0
block:  .word   0
        .word   tail
tail_segment:
        .word   0
        .long   0, 0
tail:   .byte   2
        .ascii  " x\r"
        .space  128
stack_top:
