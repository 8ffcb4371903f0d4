; Loads a block at the ROM's speed, through the ROM's own routine, into a buffer, and then
; makes the screen from it: the block holds a key and the screen's bytes column by column (for
; each of the 32 columns the 192 pixel rows from the top, then for each column the 24 attribute
; rows), each XORed with the next value of an 8-bit Galois LFSR (mask 0xB8) started at the key.
        org     32768
LD_BYTES:       equ     0x0556
BUFFER:         equ     0xa000

        jp      start
        include "finish.asm"     ; At the start + 3: the same address in every program.
start:
        ld      ix,BUFFER
        ld      de,1 + 6912
        ld      a,0xff          ; A data block's flag.
        scf                     ; Load, not verify.
        call    LD_BYTES
        jr      nc,scrambled_end
        di
        ld      ix,BUFFER
        ld      e,(ix+0)        ; E: the LFSR.
        inc     ix
        ld      c,0             ; C: the column.
bitmap_column:
        ld      h,0x40
        ld      l,c
        ld      b,192
bitmap_row:
        call    next_key
        ld      (hl),a
        inc     h               ; One pixel row down: the next scan line of the cell...
        ld      a,h
        and     7
        jr      nz,bitmap_next
        ld      a,l             ; ...or the next cell row...
        add     a,32
        ld      l,a
        jr      c,bitmap_next   ; ...which may be in the next third.
        ld      a,h
        sub     8
        ld      h,a
bitmap_next:
        djnz    bitmap_row
        inc     c
        ld      a,c
        cp      32
        jr      nz,bitmap_column
        ld      c,0
attribute_column:
        ld      h,0x58
        ld      l,c
        ld      b,24
attribute_row:
        call    next_key
        ld      (hl),a
        ld      a,l
        add     a,32
        ld      l,a
        jr      nc,attribute_next
        inc     h
attribute_next:
        djnz    attribute_row
        inc     c
        ld      a,c
        cp      32
        jr      nz,attribute_column
        scf
scrambled_end:
        jp      finish

; next_key: steps the LFSR in E and returns the next byte of the buffer XORed with it.
next_key:
        ld      a,e
        srl     a
        jr      nc,next_key_shifted
        xor     0xb8
next_key_shifted:
        ld      e,a
        xor     (ix+0)
        inc     ix
        ret

