; A screen in one block at 1.9 times the ROM's speed: half-pulses of 400 and 800 T-states for
; a zero and a one, a leader of 1800, sync half-pulses of 500 and 600.
        org     32768
PILOT_MIN:      equ     25      ; 1150 T-states: above a data one, below the leader.
THRESHOLD:      equ     22      ; 1150 T-states for the two half-pulses of a bit.
STRIPES:        equ     5       ; Black and cyan.

        jp      start
        include "finish.asm"     ; At the start + 3: the same address in every program.
start:
        ld      ix,16384
        ld      de,6912
        call    load_block
        jp      finish

        include "turbo.asm"
