; Logic on 24-bit and 16-bit values: HL and BC, or HL alone, the result in
; HL. A 16-bit value is the low two bytes of its register, so the 24-bit
; operations serve it too. Only HL and the flags change.
        .ASSUME ADL=1
        XDEF    __iand, __ior, __ixor, __inot, __ineg
        XDEF    __sand, __sor, __sxor, __snot, __sneg
        SEGMENT CODE

; The two operands on the stack, HL's bytes at (IY+0..2) and BC's at
; (IY+3..5); each operation combines them byte by byte into HL's.
__sand:
__iand: PUSH    AF
        PUSH    IY
        PUSH    BC
        PUSH    HL
        LD      IY,0
        ADD     IY,SP
        LD      A,(IY+0)
        AND     A,(IY+3)
        LD      (IY+0),A
        LD      A,(IY+1)
        AND     A,(IY+4)
        LD      (IY+1),A
        LD      A,(IY+2)
        AND     A,(IY+5)
        JR      result

__sor:
__ior:  PUSH    AF
        PUSH    IY
        PUSH    BC
        PUSH    HL
        LD      IY,0
        ADD     IY,SP
        LD      A,(IY+0)
        OR      A,(IY+3)
        LD      (IY+0),A
        LD      A,(IY+1)
        OR      A,(IY+4)
        LD      (IY+1),A
        LD      A,(IY+2)
        OR      A,(IY+5)
        JR      result

__sxor:
__ixor: PUSH    AF
        PUSH    IY
        PUSH    BC
        PUSH    HL
        LD      IY,0
        ADD     IY,SP
        LD      A,(IY+0)
        XOR     A,(IY+3)
        LD      (IY+0),A
        LD      A,(IY+1)
        XOR     A,(IY+4)
        LD      (IY+1),A
        LD      A,(IY+2)
        XOR     A,(IY+5)
result: LD      (IY+2),A
        POP     HL
        POP     BC
        POP     IY
        POP     AF
        RET

__snot:
__inot: PUSH    DE
        EX      DE,HL
        LD      HL,0FFFFFFh
        OR      A,A
        SBC     HL,DE
        POP     DE
        RET

__sneg:
__ineg: PUSH    DE
        EX      DE,HL
        LD      HL,0
        OR      A,A
        SBC     HL,DE
        POP     DE
        RET
        END
