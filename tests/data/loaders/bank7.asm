; A 128K program: pages in RAM bank 7, loads a screen into it with the turbo screen's timings,
; and then shows bank 7's screen instead of bank 5's.
        org     32768
PILOT_MIN:      equ     25
THRESHOLD:      equ     22
STRIPES:        equ     7       ; Black and white.
BANKM:          equ     0x5b5c  ; The last value written to port 0x7FFD, for the ROM.

        jp      start
        include "finish.asm"     ; At the start + 3: the same address in every program.
start:
        di
        ld      a,0x17          ; 0x7FFD: ROM 1 (48 BASIC), bank 7 at 0xC000, screen of bank 5.
        ld      (BANKM),a
        ld      bc,0x7ffd
        out     (c),a
        ld      ix,0xc000
        ld      de,6912
        call    load_block
        push    af
        ld      a,0x1f          ; Bit 3: the screen of bank 7 on display.
        ld      (BANKM),a
        ld      bc,0x7ffd
        out     (c),a
        pop     af
        jp      finish

        include "turbo.asm"
