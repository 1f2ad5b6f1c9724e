; A 32-bit integer in A:BC, signed (__ltof) or unsigned (__ultof), to single
; precision in A:BC, rounded to nearest with ties to even. Only A, BC and
; the flags change.
        .ASSUME ADL=1
        XDEF    __ltof, __ultof
        XREF    __fp_norm, __fp_pack
        SEGMENT CODE

__ltof: PUSH    DE
        LD      D,0
        BIT     7,A
        JR      Z,lt1
        LD      D,80h                   ; negative: the magnitude
        PUSH    HL
        LD      HL,0
        OR      A,A
        SBC     HL,BC
        PUSH    HL
        POP     BC
        CPL
        JR      C,lt0
        INC     A
lt0:    POP     HL
        JR      lt1
__ultof:
        PUSH    DE
        LD      D,0
lt1:    PUSH    HL
        PUSH    IX
        PUSH    IY
        LD      IX,-9
        ADD     IX,SP
        LD      SP,IX
        LD      (IX+0),BC
        LD      (IX+3),A
        OR      A,A
        JR      NZ,lt2
        LD      HL,0                    ; 0 stays 0
        OR      A,A
        SBC     HL,BC
        JR      Z,done
lt2:    LD      (IX+4),158
        LD      (IX+5),0
        LD      (IX+6),D
        LD      (IX+7),1
        LD      (IX+8),0
        LEA     IY,IX+0
        CALL    __fp_norm
        CALL    __fp_pack
done:   LD      HL,9
        ADD     HL,SP
        LD      SP,HL
        POP     IY
        POP     IX
        POP     HL
        POP     DE
        RET
        END
