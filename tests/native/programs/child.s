# Shows its command tail and, from the end of its environment, its own
# path; ends with status 42.
        .code16
        .text
start:
        movb    0x80, %cl               # the tail: its length, then the characters
        xorb    %ch, %ch
        movw    $0x81, %si
1:      jcxz    2f
        movb    (%si), %dl
        movb    $0x02, %ah
        int     $0x21
        incw    %si
        decw    %cx
        jmp     1b
2:      movb    $'|', %dl
        movb    $0x02, %ah
        int     $0x21
        movw    0x2C, %es               # the environment: strings up to an empty one
        xorw    %di, %di
3:      cmpb    $0, %es:(%di)
        je      4f
5:      incw    %di
        cmpb    $0, %es:-1(%di)
        jne     5b
        jmp     3b
4:      addw    $3, %di                 # the 0, the count word: then the path
6:      movb    %es:(%di), %dl
        testb   %dl, %dl
        jz      7f
        movb    $0x02, %ah
        int     $0x21
        incw    %di
        jmp     6b
7:      movw    $0x4C2A, %ax
        int     $0x21
