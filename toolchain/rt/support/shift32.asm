; 32-bit shifts: A:BC shifted by the count in L, the result in A:BC. A count
; of 32 or more gives 0, or for the arithmetic right shift the sign in every
; bit. Only A, BC and the flags change.
;
; The value's bytes are worked in D (bits 24-31), E, H and L, with B the
; count and C the byte that moves in at the top of a right shift.
        .ASSUME ADL=1
        XDEF    __lshl, __lshrs, __lshru
        SEGMENT CODE

__lshl: PUSH    DE
        LD      D,0
        JR      lsh
__lshru:
        PUSH    DE
        LD      D,1
        JR      lsh
__lshrs:
        PUSH    DE
        LD      D,2
lsh:    PUSH    HL
        PUSH    IY
        PUSH    BC
        LD      IY,0
        ADD     IY,SP                   ; (IY+0..2): C, B, bits 16-23
        LD      E,D                     ; the kind of shift
        LD      D,A
        LD      A,L
        CP      A,32
        JR      C,ls1
        LD      A,32                    ; four byte steps leave the fill alone
ls1:    LD      H,B
        LD      L,C
        LD      B,A
        LD      A,E
        LD      E,(IY+2)
        OR      A,A
        JR      Z,left
        LD      C,0                     ; the fill of a right shift
        CP      A,1
        JR      Z,rb
        BIT     7,D
        JR      Z,rb
        DEC     C
rb:     LD      A,B                     ; bytes
        SUB     A,8
        JR      C,rbits
        LD      B,A
        LD      L,H
        LD      H,E
        LD      E,D
        LD      D,C
        JR      rb
rbits:  ADD     A,8
        JR      Z,done
        LD      B,A
        INC     C
        JR      Z,ra
rl:     SRL     D
        RR      E
        RR      H
        RR      L
        DJNZ    rl
        JR      done
ra:     SRA     D
        RR      E
        RR      H
        RR      L
        DJNZ    ra
        JR      done
left:   LD      A,B
        SUB     A,8
        JR      C,lbits
        LD      B,A
        LD      D,E
        LD      E,H
        LD      H,L
        LD      L,0
        JR      left
lbits:  ADD     A,8
        JR      Z,done
        LD      B,A
ll:     SLA     L
        RL      H
        RL      E
        RL      D
        DJNZ    ll
done:   LD      (IY+2),E
        LD      (IY+1),H
        LD      (IY+0),L
        LD      A,D
        POP     BC
        POP     IY
        POP     HL
        POP     DE
        RET
        END
