; A screen in four turbo blocks, as the turbo screen's: the three thirds of the bitmap, then the
; attributes.
        org     32768
PILOT_MIN:      equ     25
THRESHOLD:      equ     22
STRIPES:        equ     6       ; Black and yellow.

        jp      start
        include "finish.asm"     ; At the start + 3: the same address in every program.
start:
        ld      ix,16384
        ld      de,2048
        call    load_block
        jr      nc,pieces_end
        ld      de,2048         ; IX is past the block: the next third.
        call    load_block
        jr      nc,pieces_end
        ld      de,2048
        call    load_block
        jr      nc,pieces_end
        ld      de,768
        call    load_block
pieces_end:
        jp      finish

        include "turbo.asm"
