# Deleting, renaming and removing directories, and free space: each call
# and each refusal DOS gives, checked by its status. Leaves DIR\MOVED.TXT
# ("keep", read-only) and SPACE.BIN (AX, BX, CX, DX of 36h), nothing else
# of its own. Ends with status 0, or the number of the step that failed.
        .code16
        .text
start:
        movb    $1, step                # step 1: KEEP.TXT written, GONE.TXT made
        movw    $keep, %dx
        call    make_file
        movw    $4, %cx
        movw    $keep_text, %dx
        call    write_close
        movw    $gone, %dx
        call    make_file
        xorw    %cx, %cx
        call    write_close
        movb    $2, step                # step 2: GONE.TXT deleted
        movw    $gone, %dx
        movb    $0x41, %ah
        int     $0x21
        jc      failed
        movb    $3, step                # step 3: deleted again: file not found
        movb    $0x41, %ah
        movw    $2, %si
        call    refused
        movb    $4, step                # step 4: a wildcard: file not found
        movw    $pattern, %dx
        movb    $0x41, %ah
        call    refused
        movb    $5, step                # step 5: read-only: access denied
        movw    $0x4301, %ax
        movw    $1, %cx
        movw    $keep, %dx
        int     $0x21
        jc      failed
        movb    $0x41, %ah
        movw    $5, %si
        call    refused
        movb    $6, step                # step 6: moved into DIR, read-only as it is
        movw    $dir, %dx
        movb    $0x39, %ah
        int     $0x21
        jc      failed
        movw    $keep, %dx
        movw    $moved, %di
        movb    $0x56, %ah
        int     $0x21
        jc      failed
        movb    $7, step                # step 7: onto a name that is there: denied
        movw    $moved, %dx
        movb    $0x56, %ah
        call    refused
        movb    $8, step                # step 8: DIR is not empty: denied
        movw    $dir, %dx
        movb    $0x3A, %ah
        call    refused
        movb    $9, step                # step 9: the current directory: 10h
        movb    $0x3B, %ah
        int     $0x21
        jc      failed
        movw    $root_dir, %dx
        movb    $0x3A, %ah
        movw    $0x10, %si
        call    refused
        movw    $root, %dx
        movb    $0x3B, %ah
        int     $0x21
        jc      failed
        movb    $10, step               # step 10: EMPTY made, renamed OLD, removed
        movw    $empty, %dx
        movb    $0x39, %ah
        int     $0x21
        jc      failed
        movw    $old, %di
        movb    $0x56, %ah
        int     $0x21
        jc      failed
        movw    $old, %dx
        movb    $0x3A, %ah
        int     $0x21
        jc      failed
        movb    $11, step               # step 11: removed again: path not found
        movb    $0x3A, %ah
        movw    $3, %si
        call    refused
        movb    $12, step               # step 12: free space of the current drive
        xorb    %dl, %dl
        movb    $0x36, %ah
        int     $0x21
        cmpw    $0xFFFF, %ax
        je      failed
        movw    %ax, space
        movw    %bx, space + 2
        movw    %cx, space + 4
        movw    %dx, space + 6
        movw    $space_name, %dx
        call    make_file
        movw    $8, %cx
        movw    $space, %dx
        call    write_close
        movw    $0x4C00, %ax
        int     $0x21

# Creates the file DS:DX names; its handle in handle.
make_file:
        xorw    %cx, %cx
        movb    $0x3C, %ah
        int     $0x21
        jc      failed_call
        movw    %ax, handle
        ret

# Writes CX bytes from DS:DX to handle, and closes it.
write_close:
        movw    handle, %bx
        movb    $0x40, %ah
        int     $0x21
        jc      failed_call
        movb    $0x3E, %ah
        int     $0x21
        jc      failed_call
        ret

# Calls function AH, which must fail with the error in SI.
refused:
        int     $0x21
        jnc     failed_call
        cmpw    %si, %ax
        jne     failed_call
        ret

failed_call:
        popw    %ax
failed:
        movb    step, %al
        movb    $0x4C, %ah
        int     $0x21

step:   .byte   0
handle: .word   0
keep:   .asciz  "KEEP.TXT"
gone:   .asciz  "GONE.TXT"
pattern: .asciz "*.TXT"
dir:    .asciz  "DIR"
moved:  .asciz  "DIR\\MOVED.TXT"
root_dir: .asciz "\\DIR"
root:   .asciz  "\\"
empty:  .asciz  "EMPTY"
old:    .asciz  "OLD"
space_name: .asciz "SPACE.BIN"
keep_text: .ascii "keep"
space:  .space  8
