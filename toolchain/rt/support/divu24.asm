; 24-bit unsigned divide and remainder: HL / BC, the quotient (__idivu) or
; the remainder (__iremu) in HL. Division by 0 gives a quotient of all
; ones and the dividend as remainder. Only HL and the flags change. The
; signed forms are a module of their own (divs24), so that a program that
; divides only unsigned values links only these.
;
; The core, __udiv24, is a module of its own (udiv24), shared with the
; signed and the 16-bit routines.
        .ASSUME ADL=1
        XDEF    __idivu, __iremu
        XREF    __udiv24
        SEGMENT CODE

__idivu:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        CALL    __udiv24
        JR      done

__iremu:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        CALL    __udiv24
        EX      DE,HL
done:   POP     DE
        POP     BC
        POP     AF
        RET
        END
