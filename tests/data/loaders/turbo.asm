; A loader of its own, timing the edges on EAR with a counting loop.
;
; Before including this file, define:
;   PILOT_MIN   loop counts of the shortest leader half-pulse (longer than any sync or data one)
;   THRESHOLD   loop counts of two half-pulses from which a bit is a one
;   STRIPES     the border colour bits flipped at every edge (the other colour is 0)
;
; One pass of the edge loop takes 43 T-states; about 70 T-states between edges and 200 between
; bits are not counted. A block is a leader of at least 256 half-pulses, one short sync
; half-pulse, a second sync half-pulse of any length, then the data bytes, most significant bit
; first, each bit two equal half-pulses, and one checksum byte: the XOR of the data bytes.

; load_block: IX = destination, DE = length (at least 1). Returns with carry set when the
; block was read and its checksum matches, carry clear otherwise; IX points past the block.
load_block:
        di
        in      a,(0xfe)
        and     0x40
        ld      c,a             ; C: the level last seen in bit 6, the border colour in bits 0-2
leader_again:
        ld      h,0             ; Leader half-pulses counted, 256 needed.
leader:
        ld      b,0
        call    edge
        jr      nc,leader_again
        ld      a,b
        cp      PILOT_MIN
        jr      c,leader_again
        inc     h
        jr      nz,leader
leader_end:
        ld      b,0
        call    edge
        jr      nc,leader_again
        ld      a,b
        cp      PILOT_MIN
        jr      nc,leader_end   ; Still the leader.
        ld      b,0             ; The first sync half-pulse has ended; wait out the second.
        call    edge
        jr      nc,leader_again
        ld      h,0             ; H: the XOR of the bytes read.
next_byte:
        call    read_byte
        ret     nc
        ld      (ix+0),l
        inc     ix
        ld      a,h
        xor     l
        ld      h,a
        dec     de
        ld      a,d
        or      e
        jr      nz,next_byte
        call    read_byte
        ret     nc
        ld      a,h
        cp      l
        scf
        ret     z
        and     a
        ret

; read_byte: reads eight bits into L; carry clear when an edge did not come in time.
read_byte:
        ld      l,1             ; A marker bit that leaves L after eight shifts.
next_bit:
        ld      b,0
        call    edge
        ret     nc
        call    edge
        ret     nc
        ld      a,b
        cp      THRESHOLD
        ccf                     ; Carry: a one.
        rl      l
        jr      nc,next_bit
        scf
        ret

; edge: counts in B until the level on EAR differs from the one in C; then flips C's level and
; border colour, shows the colour and returns with carry set. Carry clear when B wraps to 0.
edge:
        and     a
edge_loop:
        inc     b
        ret     z
        in      a,(0xfe)
        xor     c
        and     0x40
        jr      z,edge_loop
        ld      a,c
        xor     0x40 | STRIPES
        ld      c,a
        and     7
        out     (0xfe),a
        scf
        ret
