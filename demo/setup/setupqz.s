# The QZ5 demo's setup program, a DOS program. The installer starts it in
# its own place, with the argument /noe, once the files are in. It says how
# it was started and where it is, from its own path at the end of its
# environment and the drive's QZ5_DRIVE_<letter> variable that qz5-install
# sets, and lists the files of its folder with their sizes and dates.
# What it writes goes to standard output (handle 1).
        .code16
        .text
start:
        movw    $text_started, %si
        call    print
        movb    0x80, %cl               # the command tail, without its first blank
        xorb    %ch, %ch
        movw    $0x81, %si
1:      jcxz    2f
        cmpb    $' ', (%si)
        jne     2f
        incw    %si
        decw    %cx
        jmp     1b
2:      movw    %si, %dx
        call    write
        call    new_line

        # The folder: our own path after the environment, up to its last '\'.
        movw    0x2C, %ax
        movw    %ax, environment
        pushw   %ds
        movw    %ax, %ds
        xorw    %si, %si
3:      cmpb    $0, (%si)               # the strings end with an empty one
        je      4f
5:      lodsb
        testb   %al, %al
        jnz     5b
        jmp     3b
4:      addw    $3, %si                 # the 0, then the count word
        movw    $folder, %di
        pushw   %es
        pushw   %cs
        popw    %es
6:      lodsb
        stosb
        testb   %al, %al
        jnz     6b
        popw    %es
        popw    %ds
        movw    $folder, %di            # cut at the last backslash
        xorw    %bx, %bx
7:      movb    (%di), %al
        testb   %al, %al
        jz      8f
        cmpb    $'\\', %al
        jne     9f
        movw    %di, %bx
9:      incw    %di
        jmp     7b
8:      testw   %bx, %bx
        jz      no_folder
        movb    $0, (%bx)
        movw    %bx, folder_end

        movw    $text_installed, %si
        call    print
        movw    $folder, %si
        call    print
        call    host_place
        call    new_line

        movw    $text_files, %si
        call    print
        call    list
        movw    $0x4C00, %ax
        int     $0x21
no_folder:
        movw    $0x4C01, %ax
        int     $0x21

# " (on this host: VALUE/REST)" when the environment has QZ5_DRIVE_<letter>,
# REST being the folder below the drive with '/' for '\'.
host_place:
        movb    folder, %al
        movb    %al, variable_letter
        pushw   %ds
        movw    environment, %ds
        xorw    %si, %si
1:      cmpb    $0, (%si)
        je      9f
        movw    %si, %bx
        movw    $variable, %di
        movw    $variable_end - variable, %cx
        pushw   %es
        pushw   %cs
        popw    %es
        repe cmpsb
        popw    %es
        je      2f
        movw    %bx, %si
3:      lodsb
        testb   %al, %al
        jnz     3b
        jmp     1b
2:      popw    %ds                     # SI: the value, in the environment
        pushw   %si
        movw    $text_host, %si
        call    print
        popw    %si
        pushw   %ds
        movw    environment, %ds
4:      lodsb
        testb   %al, %al
        jz      5f
        movb    %al, %dl
        call    put_char_far
        jmp     4b
5:      popw    %ds
        movw    $folder + 2, %si        # past "C:"
6:      lodsb
        testb   %al, %al
        jz      7f
        cmpb    $'\\', %al
        jne     8f
        movb    $'/', %al
8:      movb    %al, %dl
        call    put_char
        jmp     6b
7:      movb    $')', %dl
        call    put_char
        ret
9:      popw    %ds
        ret

# Each file of the folder: name, size, date and time.
list:
        movw    folder_end, %di
        movw    $pattern, %si
1:      lodsb
        movb    %al, (%di)
        incw    %di
        testb   %al, %al
        jnz     1b
        movw    $area, %dx
        movb    $0x1A, %ah
        int     $0x21
        movw    $folder, %dx
        xorw    %cx, %cx
        movb    $0x4E, %ah
        int     $0x21
2:      jc      9f
        movw    $text_indent, %si
        call    print
        movw    $area + 30, %si
        call    print
        movw    $area + 30, %di         # pad the name to 13
        xorb    %al, %al
        movw    $13, %cx
        repne scasb
        jcxz    3f
4:      movb    $' ', %dl
        call    put_char
        loop    4b
3:      movl    area + 26, %eax
        movb    $10, %cl
        call    number
        movb    $' ', %dl
        call    put_char
        movw    area + 24, %bx          # date: year-month-day
        movw    %bx, %ax
        shrw    $9, %ax
        addw    $1980, %ax
        movb    $4, %cl
        call    number_zeros
        movb    $'-', %dl
        call    put_char
        movw    %bx, %ax
        shrw    $5, %ax
        andw    $0x0F, %ax
        call    two_digits
        movb    $'-', %dl
        call    put_char
        movw    %bx, %ax
        andw    $0x1F, %ax
        call    two_digits
        movb    $' ', %dl
        call    put_char
        movw    area + 22, %bx          # time: hours:minutes:seconds
        movw    %bx, %ax
        shrw    $11, %ax
        call    two_digits
        movb    $':', %dl
        call    put_char
        movw    %bx, %ax
        shrw    $5, %ax
        andw    $0x3F, %ax
        call    two_digits
        movb    $':', %dl
        call    put_char
        movw    %bx, %ax
        andw    $0x1F, %ax
        shlw    $1, %ax
        call    two_digits
        call    new_line
        movb    $0x4F, %ah
        int     $0x21
        jmp     2b
9:      ret

two_digits:
        movb    $2, %cl
number_zeros:                           # AX in CL digits, zeros in front
        movzwl  %ax, %eax
        movb    $'0', fill
        jmp     digits
number:                                 # EAX right-aligned in CL columns
        movb    $' ', fill
digits:
        movw    $number_end, %di
        movl    $10, %esi
1:      xorl    %edx, %edx
        divl    %esi
        addb    $'0', %dl
        decw    %di
        movb    %dl, (%di)
        decb    %cl
        testl   %eax, %eax
        jnz     1b
2:      testb   %cl, %cl
        jle     3f
        decw    %di
        movb    fill, %al
        movb    %al, (%di)
        decb    %cl
        jmp     2b
3:      movw    %di, %dx
        movw    $number_end, %cx
        subw    %di, %cx
        jmp     write_count

# Standard output, through DOS's handle 1.
print:                                  # the string at DS:SI
        movw    %si, %dx
write:                                  # the string at DS:DX
        movw    %dx, %di
        xorb    %al, %al
        movw    $0xFFFF, %cx
        pushw   %es
        pushw   %ds
        popw    %es
        repne scasb
        popw    %es
        movw    %di, %cx
        subw    %dx, %cx
        decw    %cx
write_count:                            # CX bytes at DS:DX
        pushw   %bx
        movw    $1, %bx
        movb    $0x40, %ah
        int     $0x21
        popw    %bx
        ret
put_char_far:                           # DL, with DS anywhere
        pushw   %ds
        pushw   %cs
        popw    %ds
        call    put_char
        popw    %ds
        ret
put_char:                               # DL
        movb    %dl, one_char
        movw    $one_char, %dx
        pushw   %cx
        pushw   %si
        movw    $1, %cx
        call    write_count
        popw    %si
        popw    %cx
        ret
new_line:
        movw    $text_new_line, %dx
        movw    $2, %cx
        jmp     write_count

text_started:   .asciz  "QZ5 setup, started with: "
text_installed: .asciz  "QZ5 is installed in "
text_host:      .asciz  " (on this host: "
text_files:     .asciz  "Installed files:\r\n"
text_new_line:  .ascii  "\r\n"
text_indent:    .asciz  "  "
pattern:        .asciz  "\\*.*"
variable:       .ascii  "QZ5_DRIVE_"
variable_letter: .ascii "C="
variable_end:
environment:    .word   0
folder_end:     .word   0
fill:           .byte   0
one_char:       .byte   0
number_text:    .space  12
number_end:
area:           .space  43
folder:         .space  130
