// FEED.COM: a resident key feeder for test runs on a real DOS.
//
// It loads C:\KEYS.BIN (BIOS key words, scan code high, character low) and
// hooks int 16h. Each time a program asks for a key (functions 00h, 01h,
// 10h, 11h) after it was handed one, the feeder first saves the screen to
// C:\SCREEN\Snn.BIN: 4000 bytes from B000:0000, 4000 bytes from B800:0000
// and the 26 bytes of BIOS video state at 0040:0049. Then it answers with
// the next key from the file, as the BIOS would. The word FFFFh in the file
// makes it wait, before the next key, until the listing of A:*.* changes,
// that is, until the diskette in A: has been changed. The word FFFEh makes
// it change the diskette itself: it runs C:\SWAP.BAT with DOSBox's command
// interpreter, Z:\COMMAND.COM (the batch ejects one image and mounts the
// next with DOSBox's own commands), then goes on. For that it keeps a block
// of memory free from the start, since the program it serves owns the rest.
// Once the keys are used up, or while DOS itself is busy, or while the batch
// runs, calls go to the BIOS unchanged.

        .code16
        .text
        .globl _start
_start:
        jmp     install

        .set MAX_KEYS, 128
        .set WAIT_DISK, 0xFFFF
        .set CHANGE_DISK, 0xFFFE
        .set SPARE, 0x1000              // paragraphs kept for the batch: 64 KB

old16:          .long   0               // the BIOS handler, offset:segment
indos:          .long   0               // DOS's busy flag
count:          .word   0               // keys loaded
next:           .word   0               // index of the next key
pending:        .word   1               // a snapshot is due
shot:           .word   0               // number of the next snapshot
listing:        .word   0               // checksum of A:*.* when the wait began
saved_dta:      .long   0
spare:          .word   0               // the kept block's segment, 0: none
busy:           .word   0               // the batch is running
saved_stack:    .long   0               // SP:SS around EXEC
exec_block:     .word   0               // the caller's environment
                .word   tail, 0         // the command tail, its segment set later
                .word   no_fcb, 0
                .word   no_fcb, 0
interpreter:    .asciz  "Z:\\COMMAND.COM"
tail:           .byte   tail_end - tail - 2
                .ascii  " /C C:\\SWAP.BAT\r"
tail_end:
no_fcb:         .space  16
screen_name:    .asciz  "C:\\SCREEN\\S00.BIN"
pattern:        .asciz  "A:*.*"
dta:            .space  43
keys:           .space  2 * MAX_KEYS

handler:
        cmpb    $0x00, %ah
        je      take
        cmpb    $0x10, %ah
        je      take
        cmpb    $0x01, %ah
        je      check
        cmpb    $0x11, %ah
        je      check
pass:
        ljmp    *%cs:old16

take:                                   // wait for and take a key
        call    ready
        jc      pass
        call    key
        incw    %cs:next
        movw    $1, %cs:pending
        iret

check:                                  // is a key waiting? (ZF clear: yes)
        call    ready
        jc      pass
        call    key
        pushw   %bp
        movw    %sp, %bp
        andw    $0xFFBF, 6(%bp)         // the caller's flags: ZF clear
        popw    %bp
        iret

// AX = the next key.
key:
        pushw   %bx
        movw    %cs:next, %bx
        shlw    $1, %bx
        movw    %cs:keys(%bx), %ax
        popw    %bx
        ret

// Carry clear when there is a key to give: saves the screen if a snapshot
// is due and waits out diskette changes first. Keeps all registers.
ready:
        pushw   %ds
        pushw   %es
        pushal
        movw    %cs, %ax
        movw    %ax, %ds
        cmpw    $0, busy
        jne     not_ready
        les     indos, %bx
        cmpb    $0, %es:(%bx)
        jne     not_ready
        sti
        cmpw    $0, pending
        je      next_key
        movw    $0, pending
        call    snapshot
next_key:
        movw    next, %bx
        cmpw    count, %bx
        jae     not_ready
        shlw    $1, %bx
        cmpw    $CHANGE_DISK, keys(%bx)
        je      1f
        cmpw    $WAIT_DISK, keys(%bx)
        jne     is_ready
        call    wait_disk
        incw    next
        jmp     next_key
1:      incw    next
        call    change_disk
        jmp     next_key
is_ready:
        popal
        popw    %es
        popw    %ds
        clc
        ret
not_ready:
        popal
        popw    %es
        popw    %ds
        stc
        ret

// Writes CX bytes from AX:DX to handle BX.
write_far:
        pushw   %ds
        movw    %ax, %ds
        movb    $0x40, %ah
        int     $0x21
        popw    %ds
        ret

snapshot:
        movw    shot, %ax
        incw    shot
        movb    $10, %bl
        divb    %bl
        addw    $0x3030, %ax            // tens in AL, ones in AH, as digits
        movw    %ax, screen_name + 11
        movb    $0x3C, %ah
        xorw    %cx, %cx
        movw    $screen_name, %dx
        int     $0x21
        jc      1f
        movw    %ax, %bx
        movw    $0xB000, %ax
        xorw    %dx, %dx
        movw    $4000, %cx
        call    write_far
        movw    $0xB800, %ax
        xorw    %dx, %dx
        movw    $4000, %cx
        call    write_far
        movw    $0x0040, %ax
        movw    $0x0049, %dx
        movw    $26, %cx
        call    write_far
        movb    $0x3E, %ah
        int     $0x21
1:      ret

// Waits until the checksum of the A:*.* listing changes, with the caller's
// transfer area kept.
wait_disk:
        movb    $0x2F, %ah
        int     $0x21
        movw    %bx, saved_dta
        movw    %es, saved_dta + 2
        movb    $0x1A, %ah
        movw    $dta, %dx
        int     $0x21
        call    listing_sum
        movw    %ax, listing
1:      hlt                             // until the next interrupt
        call    listing_sum
        cmpw    listing, %ax
        je      1b
        pushw   %ds
        ldsw    saved_dta, %dx
        movb    $0x1A, %ah
        int     $0x21
        popw    %ds
        ret

// Runs C:\SWAP.BAT through EXEC in the kept block, as a child of the
// program being served, with its transfer area kept. DOS may leave only CS
// and IP, so the stack and DS are restored by hand. Afterwards the block is
// taken again, for a later change.
change_disk:
        movb    $0x2F, %ah
        int     $0x21
        movw    %bx, saved_dta
        movw    %es, saved_dta + 2
        movw    $1, busy
        movw    spare, %ax
        testw   %ax, %ax
        jz      1f
        movw    %ax, %es
        movb    $0x49, %ah
        int     $0x21
        movw    $0, spare
1:      movw    %cs, exec_block + 4
        movw    %cs, exec_block + 8
        movw    %cs, exec_block + 12
        movw    %sp, saved_stack
        movw    %ss, saved_stack + 2
        pushw   %cs
        popw    %es
        movw    $exec_block, %bx
        movw    $interpreter, %dx
        movw    $0x4B00, %ax
        int     $0x21
        cli
        movw    %cs:saved_stack + 2, %ss
        movw    %cs:saved_stack, %sp
        sti
        pushw   %cs
        popw    %ds
        movb    $0x48, %ah
        movw    $SPARE, %bx
        int     $0x21
        jc      2f
        movw    %ax, spare
2:      movw    $0, busy
        pushw   %ds
        ldsw    saved_dta, %dx
        movb    $0x1A, %ah
        int     $0x21
        popw    %ds
        ret

// AX = a checksum over the names and sizes that A:*.* finds.
listing_sum:
        xorw    %di, %di
        movb    $0x4E, %ah
        xorw    %cx, %cx
        movw    $pattern, %dx
        int     $0x21
        jc      3f
1:      addw    dta + 0x1A, %di
        addw    dta + 0x1C, %di
        movw    $dta + 0x1E, %si
2:      lodsb
        testb   %al, %al
        jz      4f
        rolw    $3, %di
        xorb    %al, %ah
        addw    %ax, %di
        jmp     2b
4:      movb    $0x4F, %ah
        int     $0x21
        jnc     1b
3:      movw    %di, %ax
        ret

// Everything below is dropped when the feeder stays resident.
install:
        movw    $0x3D00, %ax
        movw    $key_file, %dx
        int     $0x21
        jc      failed
        movw    %ax, %bx
        movb    $0x3F, %ah
        movw    $2 * MAX_KEYS, %cx
        movw    $keys, %dx
        int     $0x21
        jc      failed
        shrw    $1, %ax
        movw    %ax, count
        movb    $0x3E, %ah
        int     $0x21
        movb    $0x34, %ah
        int     $0x21
        movw    %bx, indos
        movw    %es, indos + 2
        movw    $0x3516, %ax
        int     $0x21
        movw    %bx, old16
        movw    %es, old16 + 2
        movw    $0x2516, %ax
        movw    $handler, %dx
        int     $0x21
        call    keep_spare
        movw    $install + 15, %dx
        shrw    $4, %dx
        movw    $0x3100, %ax
        int     $0x21
failed:
        movb    $0x09, %ah
        movw    $no_keys, %dx
        int     $0x21
        movw    $0x4C01, %ax
        int     $0x21

// When the keys change the diskette, the feeder's own block is cut down to
// what stays resident and the block for the batch is taken right above it,
// before the program to be served takes all the rest.
keep_spare:
        xorw    %bx, %bx
1:      cmpw    count, %bx
        jae     2f
        movw    %bx, %si
        shlw    $1, %si
        incw    %bx
        cmpw    $CHANGE_DISK, keys(%si)
        jne     1b
        movb    $0x4A, %ah
        movw    $install + 15, %bx
        shrw    $4, %bx
        pushw   %cs
        popw    %es
        int     $0x21
        jc      2f
        movb    $0x48, %ah
        movw    $SPARE, %bx
        int     $0x21
        jc      2f
        movw    %ax, spare
2:      ret

key_file:       .asciz  "C:\\KEYS.BIN"
no_keys:        .ascii  "FEED: cannot read C:\\KEYS.BIN\r\n$"

        .section .note.GNU-stack, "", @progbits
