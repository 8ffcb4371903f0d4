; A screen in one pure data block after a pure tone and a pulse sequence: half-pulses of 500 and
; 1000 T-states for a zero and a one, a leader of 2000, sync half-pulses of 600 and 700.
        org     32768
PILOT_MIN:      equ     33      ; 1500 T-states.
THRESHOLD:      equ     28      ; 1500 T-states for the two half-pulses of a bit.
STRIPES:        equ     3       ; Black and magenta.

        jp      start
        include "finish.asm"     ; At the start + 3: the same address in every program.
start:
        ld      ix,16384
        ld      de,6912
        call    load_block
        jp      finish

        include "turbo.asm"
