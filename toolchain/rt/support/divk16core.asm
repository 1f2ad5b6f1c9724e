; The core of the 16-bit unsigned divide by a constant byte d through its
; reciprocal (sdivuk; sremuk has a remainder-only form of its own): the
; compiler passes x in HL's low 16 bits, a multiplier m (16 bits) in BC and
; d and a shift s in D and E, chosen so that x / d = (x * m) >> (16 + s) for
; every 16-bit x. Four
; byte products make the high half of x * m, where a division takes
; sixteen shift-and-subtract steps.
        .ASSUME ADL=1
        XDEF    __sdivk_core
        SEGMENT CODE

; HL := (x * m) >> (16 + s) with HL's upper byte 0; A, BC, DE change.
; With x = xh:xl and m = mh:ml the product is
; xh*mh << 16 + (xh*ml + xl*mh) << 8 + xl*ml.
__sdivk_core:
        LD      A,E                     ; s
        LD      D,H
        LD      E,B
        MLT     DE                      ; xh mh
        PUSH    DE
        LD      D,H
        LD      E,C
        MLT     DE                      ; xh ml
        LD      H,B
        LD      B,L
        MLT     HL                      ; mh xl
        MLT     BC                      ; xl ml
        ADD     HL,DE                   ; the middle sum: 17 bits at most
        LD      E,B
        LD      D,0                     ; DE: xl ml >> 8
        ADD     HL,DE
        POP     DE                      ; xh mh
        DEC     SP                      ; (the stack pointer never rises above
        PUSH    HL                      ; the return address, which an interrupt
        INC     SP                      ; would otherwise write over)
        POP     HL                      ; the middle sum >> 8 in HL's low 16 bits
        ADD     HL,DE                   ; HL's low 16 bits: (x * m) >> 16
        OR      A,A
        JR      Z,q2
q1:     SRL     H
        RR      L
        DEC     A
        JR      NZ,q1
q2:     LD      DE,0
        LD      D,H
        LD      E,L
        EX      DE,HL
        RET
        END
