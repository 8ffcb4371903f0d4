; Code in a BASIC program's REM statement, at 23760 where line 1's text starts once the program
; is loaded (line 2 runs it). It reads a block of the ROM's timings with a routine of its own,
; running in contended memory: the flag 0xFF, the screen's bytes from the last (attributes at the
; bottom right) to the first, then their 16-bit sum with the flag, low byte first.
        org     23760
PILOT_MIN:      equ     25      ; Loop counts: above a sync half-pulse (667), below the leader
                                ; (2168) even when contention slows the loop by a quarter.
THRESHOLD:      equ     44      ; A zero's pair (1710) counts at most 36; a one's (3420) 70
                                ; without contention, 52 with.

        jp      start
        include "finish.asm"    ; At the start + 3.
start:
        ld      ix,0x5aff       ; The screen's last byte.
        call    load_reversed
        jp      finish

; load_reversed: reads the block into IX downwards; carry set when its sum matches.
load_reversed:
        di
        ld      c,0xfe
        in      a,(c)
        and     0x40
        ld      h,a             ; H: the level last seen, in bit 6.
reversed_again:
        ld      d,0             ; Leader half-pulses counted, 256 needed.
reversed_leader:
        ld      b,0
        call    reversed_edge
        jr      nc,reversed_again
        ld      a,b
        cp      PILOT_MIN
        jr      c,reversed_again
        inc     d
        jr      nz,reversed_leader
reversed_leader_end:
        ld      b,0
        call    reversed_edge
        jr      nc,reversed_again
        ld      a,b
        cp      PILOT_MIN
        jr      nc,reversed_leader_end
        ld      b,0             ; The first sync half-pulse has ended; wait out the second.
        call    reversed_edge
        jr      nc,reversed_again
        call    reversed_byte
        ret     nc
        ld      a,l
        cp      0xff            ; Another block than a data block: look for the next.
        jr      nz,reversed_again
        exx
        ld      hl,0xff         ; HL': the sum.
        exx
        ld      de,6912
reversed_next:
        call    reversed_byte
        ret     nc
        ld      (ix+0),l
        dec     ix
        ld      a,l
        exx
        ld      e,a
        ld      d,0
        add     hl,de
        exx
        dec     de
        ld      a,d
        or      e
        jr      nz,reversed_next
        call    reversed_byte
        ret     nc
        ld      e,l
        call    reversed_byte
        ret     nc
        ld      d,l             ; DE: the sum on the tape.
        exx
        push    hl
        exx
        pop     hl
        and     a
        sbc     hl,de
        scf
        ret     z
        and     a
        ret

; reversed_byte: reads eight bits into L; carry clear when an edge did not come in time.
reversed_byte:
        ld      l,1
reversed_bit:
        ld      b,0
        call    reversed_edge
        ret     nc
        call    reversed_edge
        ret     nc
        ld      a,b
        cp      THRESHOLD
        ccf
        rl      l
        jr      nc,reversed_bit
        scf
        ret

; reversed_edge: counts in B until the level on EAR differs from H's; carry clear when B wraps.
reversed_edge:
        and     a
reversed_edge_loop:
        inc     b
        ret     z
        in      a,(c)
        xor     h
        and     0x40
        jr      z,reversed_edge_loop
        ld      a,h
        xor     0x40
        ld      h,a
        scf
        ret
