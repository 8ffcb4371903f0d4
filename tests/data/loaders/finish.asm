; finish: shows a blue border when carry is set (everything loaded), a red one otherwise, and
; then waits for interrupts for ever, as a program does once it has taken over.
finish:
        ld      a,1
        jr      c,finish_show
        ld      a,2
finish_show:
        out     (0xfe),a
        ei
finish_hold:
        halt
        jr      finish_hold
