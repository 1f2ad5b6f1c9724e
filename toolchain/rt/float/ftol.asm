; Single precision to a 32-bit integer: A:BC, truncated towards zero, into
; A:BC. The one routine serves signed and unsigned targets: values from
; 2^31 up to below 2^32 give their unsigned bits; 2^32 and more (and +inf)
; give FFFFFFFFh, -2^31 and less (and -inf) 80000000h, a NaN 0. Only A,
; BC and the flags change.
        .ASSUME ADL=1
        XDEF    __ftol
        XREF    __fp_unpack, __fp_shr
        SEGMENT CODE

__ftol: PUSH    DE
        PUSH    HL
        PUSH    IX
        PUSH    IY
        LD      IX,-9
        ADD     IX,SP
        LD      SP,IX
        LEA     IY,IX+0
        CALL    __fp_unpack
        LD      A,(IX+7)
        CP      A,3
        JR      Z,zero                  ; NaN
        OR      A,A
        JR      Z,zero
        CP      A,2
        JR      Z,over
        LD      HL,0
        LD      L,(IX+4)
        LD      H,(IX+5)
        BIT     7,H
        JR      NZ,zero
        LD      DE,127
        OR      A,A
        SBC.SIS HL,DE                   ; e - 127: the integer part's bits - 1
        JR      C,zero
        LD      A,H
        OR      A,A
        JR      NZ,over
        LD      A,L
        CP      A,32
        JR      NC,over
        LD      A,31
        SUB     A,L
        CALL    __fp_shr
        BIT     7,(IX+6)
        JR      Z,result
        BIT     7,(IX+3)                ; negative: -2^31 at most
        JR      NZ,min
        LD      HL,(IX+0)
        LD      BC,0
        EX      DE,HL
        LD      HL,0
        OR      A,A
        SBC     HL,DE
        LD      (IX+0),HL
        LD      A,0
        SBC     A,(IX+3)
        LD      (IX+3),A
result: LD      BC,(IX+0)
        LD      A,(IX+3)
        JR      done
over:   BIT     7,(IX+6)
        JR      NZ,min
        LD      A,0FFh
        LD      BC,0FFFFFFh
        JR      done
min:    LD      A,80h
        LD      BC,0
        JR      done
zero:   XOR     A,A
        LD      BC,0
done:   LD      HL,9
        ADD     HL,SP
        LD      SP,HL
        POP     IY
        POP     IX
        POP     HL
        POP     DE
        RET
        END
