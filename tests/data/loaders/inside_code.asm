; The code that follows the screen in one 7168-byte CODE block loaded at 16384: it stands in the
; printer buffer, at 23296, and only holds the machine.
        org     23296

        jp      start
        include "finish.asm"     ; At the start + 3: the same address in every program.
start:
        scf
        jp      finish

