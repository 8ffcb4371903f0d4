; Loads the bitmap and then the attributes from two headerless blocks through the ROM's own
; routine.
        org     32768
LD_BYTES:       equ     0x0556

        jp      start
        include "finish.asm"     ; At the start + 3: the same address in every program.
start:
        ld      ix,16384
        ld      de,6144
        ld      a,0xff
        scf
        call    LD_BYTES
        jr      nc,headerless_end
        ld      ix,22528
        ld      de,768
        ld      a,0xff
        scf
        call    LD_BYTES
headerless_end:
        jp      finish

