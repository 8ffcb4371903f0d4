; No screen on the tape: the program draws one. Every cell of the bitmap holds a diamond, inverted
; in every other cell like a chessboard; the paper colour changes every four columns (0 to 7 from
; the left), the ink is its opposite (paper XOR 7), and the lower twelve rows are bright.
        org     32768

        jp      start
        include "finish.asm"     ; At the start + 3: the same address in every program.
start:
        ld      hl,0x4000
draw_bitmap:
        ld      a,h
        and     7               ; The scan line within the cell.
        ld      e,a
        ld      d,0
        push    hl
        ld      hl,diamond
        add     hl,de
        ld      b,(hl)
        pop     hl
        ld      a,l
        and     0x21            ; Bit 0: the column's parity; bit 5: the cell row's.
        ld      a,b
        jp      pe,draw_store   ; Both or neither: the diamond as it is.
        cpl
draw_store:
        ld      (hl),a
        inc     hl
        ld      a,h
        cp      0x58
        jr      nz,draw_bitmap
draw_attributes:
        ld      a,l
        rrca
        rrca
        and     7               ; The paper: the column divided by four.
        ld      b,a
        xor     7
        ld      c,a             ; The ink.
        ld      a,b
        rlca
        rlca
        rlca
        or      c
        ld      b,a
        ld      de,0x5980       ; Row 12's first cell: bright from there.
        and     a
        push    hl
        sbc     hl,de
        pop     hl
        ld      a,b
        jr      c,draw_dim
        or      0x40
draw_dim:
        ld      (hl),a
        inc     hl
        ld      a,h
        cp      0x5b
        jr      nz,draw_attributes
        scf
        jp      finish

diamond:
        defb    0x18, 0x3c, 0x7e, 0xff, 0xff, 0x7e, 0x3c, 0x18

