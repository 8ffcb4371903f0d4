; A loader in RAM that times the edges with the ROM's own edge routine (LD-EDGE-1 and LD-EDGE-2,
; the ones LD-BYTES uses), but not through LD-BYTES: its own leader, sync and bit decisions, for a
; turbo block 1.4 times the ROM's speed (half-pulses of 600 and 1200 T-states for a zero and a
; one, a leader of 1500, sync half-pulses of 400 and 500), the data followed by its XOR.
; LD-EDGE-1 waits 358 T-states, then counts in B, 59 T-states a count, until the level on EAR
; differs from C's bit 5; it then flips C (level and border colour) and returns with carry set,
; or with carry clear when B wraps to 0 or SPACE is pressed. LD-EDGE-2 does that twice.
        org     32768
LD_EDGE_1:      equ     0x05e7
LD_EDGE_2:      equ     0x05e3
PILOT_MIN:      equ     10      ; About 1020 T-states: below the leader, above any sync.
THRESHOLD:      equ     14      ; About 1700 T-states for a bit: a zero counts at most 6, a one
                                ; at least 22.

        jp      start
        include "finish.asm"    ; At the start + 3.
start:
        ld      ix,16384
        ld      de,6912
        call    load_rom_edges
        jp      finish

; load_rom_edges: IX = destination, DE = length (at least 1); carry set when the block's XOR
; matches.
load_rom_edges:
        di
        ld      a,0x7f
        in      a,(0xfe)
        rra
        and     0x20
        or      0x02
        ld      c,a             ; C: the level in bit 5, red border.
edges_again:
        ld      h,0             ; Leader half-pulses counted, 256 needed.
edges_leader:
        ld      b,0
        call    LD_EDGE_1
        jr      nc,edges_again
        ld      a,b
        cp      PILOT_MIN
        jr      c,edges_again
        inc     h
        jr      nz,edges_leader
edges_leader_end:
        ld      b,0
        call    LD_EDGE_1
        jr      nc,edges_again
        ld      a,b
        cp      PILOT_MIN
        jr      nc,edges_leader_end
        ld      b,0             ; The first sync half-pulse has ended; wait out the second.
        call    LD_EDGE_1
        jr      nc,edges_again
        ld      h,0             ; H: the XOR of the bytes read.
edges_next:
        call    edges_byte
        ret     nc
        ld      (ix+0),l
        inc     ix
        ld      a,h
        xor     l
        ld      h,a
        dec     de
        ld      a,d
        or      e
        jr      nz,edges_next
        call    edges_byte
        ret     nc
        ld      a,h
        cp      l
        scf
        ret     z
        and     a
        ret

; edges_byte: reads eight bits into L; carry clear when an edge did not come in time.
edges_byte:
        ld      l,1
edges_bit:
        ld      b,0
        call    LD_EDGE_2
        ret     nc
        ld      a,b
        cp      THRESHOLD
        ccf
        rl      l
        jr      nc,edges_bit
        scf
        ret
