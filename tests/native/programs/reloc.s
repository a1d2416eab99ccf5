# A small MZ program: code, data and stack in segments of their own, the
# data segment reached through a relocated word. Shows the data's text and
# ends with status 3, or 1 when the stack is not where the header says.
        .code16
        .text
header:
        .ascii  "MZ"
        .word   (image_end - header) % 512
        .word   (image_end - header + 511) / 512
        .word   1                       # relocations
        .word   (code - header) / 16    # header paragraphs
        .word   0x40                    # extra paragraphs at least
        .word   0x40                    # and at most
        .word   (stack - code) / 16     # SS, relative to the image
        .word   0x100                   # SP
        .word   0                       # checksum
        .word   0                       # IP
        .word   0                       # CS, relative to the image
        .word   relocations - header
        .word   0
relocations:
        .word   data_word - code + 1, 0
        .balign 16
code:
        cmpw    $0x100, %sp
        jne     bad
data_word:
        movw    $(data - code) / 16, %ax
        movw    %ax, %ds
        movw    $0, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4C03, %ax
        int     $0x21
bad:    movw    $0x4C01, %ax
        int     $0x21
        .balign 16
data:   .ascii  "relocated$"
        .balign 16
stack:  .space  0x100
image_end:
