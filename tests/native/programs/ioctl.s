# Device control (44h) beyond 00h, step by step; ends with 0 when every
# step gave what DOS gives, else with the number of the step that did not.
# Wants a key waiting and C: the only drive.
        .code16
        .text
        .macro  check_ax value
        cmpw    \value, %ax
        jne     failed
        .endm
        .macro  step
        incw    %si
        .endm
start:
        xorw    %si, %si
        step                            # 1: C: is fixed
        movw    $0x4408, %ax
        movb    $3, %bl
        int     $0x21
        jc      failed
        check_ax $1
        step                            # 2: A: is not there
        movw    $0x4408, %ax
        movb    $1, %bl
        int     $0x21
        jnc     failed
        check_ax $15
        step                            # 3: the current drive is local
        movw    $0x4409, %ax
        movb    $0, %bl
        movw    $0xFFFF, %dx
        int     $0x21
        jc      failed
        testw   %dx, %dx
        jnz     failed
        step                            # 4: a key waits at the console
        movw    $0x4406, %ax
        xorw    %bx, %bx
        int     $0x21
        jc      failed
        cmpb    $0xFF, %al
        jne     failed
        step                            # 5: the screen takes output
        movw    $0x4407, %ax
        movw    $1, %bx
        int     $0x21
        cmpb    $0xFF, %al
        jne     failed
        step                            # 6: the console's information set
        movw    $0x4401, %ax
        movw    $1, %bx
        movw    $0x00A0, %dx
        int     $0x21
        jc      failed
        step                            # 7: but not with DH set
        movw    $0x4401, %ax
        movw    $0x0100, %dx
        int     $0x21
        jnc     failed
        check_ax $13
        step                            # 8: an unknown subfunction
        movw    $0x4402, %ax
        int     $0x21
        jnc     failed
        check_ax $1
        step                            # 9: a file of three bytes, read to its end
        movb    $0x3C, %ah
        xorw    %cx, %cx
        movw    $name, %dx
        int     $0x21
        jc      failed
        movw    %ax, %bx
        movb    $0x40, %ah
        movw    $3, %cx
        movw    $name, %dx
        int     $0x21
        movw    $0x4200, %ax
        xorw    %cx, %cx
        xorw    %dx, %dx
        int     $0x21                   # back to its start: ready
        movw    $0x4406, %ax
        int     $0x21
        cmpb    $0xFF, %al
        jne     failed
        step                            # 10: at its end: not ready
        movw    $0x4202, %ax
        xorw    %cx, %cx
        xorw    %dx, %dx
        int     $0x21
        movw    $0x4406, %ax
        int     $0x21
        cmpb    $0x00, %al
        jne     failed
        step                            # 11: a file's information is not set
        movw    $0x4401, %ax
        xorw    %dx, %dx
        int     $0x21
        jnc     failed
        movb    $0x3E, %ah
        int     $0x21
        movw    $0x4C00, %ax
        int     $0x21
failed:
        movw    %si, %ax
        movb    $0x4C, %ah
        int     $0x21
name:   .asciz  "DEV.TMP"
