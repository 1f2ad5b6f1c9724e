; The placeholder of the peripheral library: the build links it into every
; C program that does not use the library. Nothing refers to its one
; routine, so it adds nothing to a program.
        .ASSUME ADL=1
        XDEF    __norb_unused
        SEGMENT CODE
__norb_unused:
        RET
        END
