; 16-bit unsigned remainder by a constant byte through its reciprocal: the
; compiler passes x in HL's low 16 bits, the multiplier m (16 bits) in BC and
; the divisor d and the shift s in D and E, with x / d = (x * m) >> (16 + s)
; for every 16-bit x (see divk16core). The remainder x - q * d is below d,
; so only the low bytes of x and of q * d take part, and only q's low byte:
; bits s to s + 7 of t = (x * m) >> 16. The routine works t out itself (the
; quotient's routine, sdivuk, shares divk16core) and brings those bits to H
; by 8 - s doublings, where a right shift of t takes two shifts a step.
; The remainder in HL, whose upper byte is 0. Only HL and the flags change.
        .ASSUME ADL=1
        XDEF    __sremu_k
        SEGMENT CODE

; With x = xh:xl and m = mh:ml, t is the high half of
; xh*mh << 16 + (xh*ml + xl*mh) << 8 + xl*ml.
__sremu_k:
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    HL                      ; x: its low byte for the end
        LD      D,L
        LD      E,C
        MLT     DE                      ; xl ml
        LD      A,D                     ; its high byte
        LD      D,H
        LD      E,C
        MLT     DE                      ; xh ml
        LD      C,L
        LD      L,B
        MLT     HL                      ; xh mh
        MLT     BC                      ; mh xl
        EX      DE,HL                   ; HL: xh ml, DE: xh mh
        ADD     A,L                     ; HL += (xl ml) >> 8, which stays
        LD      L,A                     ; within 16 bits
        ADC     A,H
        SUB     A,L
        LD      H,A
        ADD     HL,BC                   ; the middle sum: 17 bits at most (MLT
                                        ; leaves the upper bytes 0)
        DEC     SP                      ; (the stack pointer never rises above
        PUSH    HL                      ; x, which an interrupt would otherwise
        INC     SP                      ; write over)
        POP     HL                      ; the middle sum >> 8 in HL's low 16 bits
        ADD     HL,DE                   ; HL's low 16 bits: t
        POP     DE                      ; E: x's low byte
        POP     BC                      ; C: s, B: d
        PUSH    BC
        LD      A,C                     ; 8 - s doublings (1 to 7) are one
        ADD     HL,HL                   ; and 7 - s more: one, two and four
        RRA                             ; as the bits of s are clear, which is
        JR      C,two                   ; quicker than a loop
        ADD     HL,HL
two:    RRA
        JR      C,four
        ADD     HL,HL
        ADD     HL,HL
four:   RRA
        JR      C,done
        ADD     HL,HL
        ADD     HL,HL
        ADD     HL,HL
        ADD     HL,HL
done:   LD      C,H                     ; q's low byte
        MLT     BC                      ; C: the low byte of q * d
        LD      A,E
        SUB     A,C                     ; x - q * d fits a byte
        UEXT    HL
        LD      L,A
        POP     DE
        POP     BC
        POP     AF
        RET
        END
