; 24-bit and 16-bit OR: HL OR BC, the result in HL. A 16-bit value is
; the low two bytes of its register, so the 24-bit routine serves it too.
; The low bytes go through A, L with C and H with B; then PUSH BC, INC SP,
; POP BC gives B the upper byte of BC, the same of HL gives H its upper
; byte (with L the middle one, the low result kept in C meanwhile), and
; PUSH HL, DEC SP, POP HL puts H and L back a byte higher for LD L,C. The
; steps of SP keep the stack where it was; what is read below the stack
; pointer is overwritten at once. Only HL and the flags change.
        .ASSUME ADL=1
        XDEF    __sor, __ior
        SEGMENT CODE

__sor:
__ior:
        PUSH    AF
        PUSH    BC
        LD      A,L
        OR      A,C
        LD      L,A
        LD      A,H
        OR      A,B
        LD      H,A
        PUSH    BC
        INC     SP
        POP     BC
        DEC     SP
        LD      C,L
        PUSH    HL
        INC     SP
        POP     HL
        DEC     SP
        LD      A,H
        OR      A,B
        LD      H,A
        PUSH    HL
        DEC     SP
        POP     HL
        INC     SP
        LD      L,C
        POP     BC
        POP     AF
        RET
        END
