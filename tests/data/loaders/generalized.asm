; A screen in one generalized data block: half-pulses of 450 and 900 T-states for a zero and a
; one, a leader of 1700, sync half-pulses of 450 and 550.
        org     32768
PILOT_MIN:      equ     29      ; 1320 T-states.
THRESHOLD:      equ     25      ; 1300 T-states for the two half-pulses of a bit.
STRIPES:        equ     4       ; Black and green.

        jp      start
        include "finish.asm"     ; At the start + 3: the same address in every program.
start:
        ld      ix,16384
        ld      de,6912
        call    load_block
        jp      finish

        include "turbo.asm"
