; 32-bit right shifts: A:BC shifted right by the count in L, the result in
; A:BC; __lshru brings in zeros, __lshrs copies of the sign. A count of 32
; or more leaves only those. Only A, BC and the flags change.
;
; The value's bytes are worked in D (bits 24-31), H, L and C (bits 0-7),
; with E the byte that moves in at the top. BC's upper byte is reached
; through the stack: PUSH BC, INC SP, POP HL gives H the upper byte and L
; the middle one, and PUSH HL, DEC SP, POP BC puts them back; DEC SP and
; INC SP keep the stack where it was, and nothing still wanted lies below
; the stack pointer.
        .ASSUME ADL=1
        XDEF    __lshru, __lshrs
        SEGMENT CODE

__lshrs:
        PUSH    DE
        LD      E,0
        BIT     7,A
        JR      Z,rsh
        DEC     E                       ; a negative value: its sign comes in
        JR      rsh
__lshru:
        PUSH    DE
        LD      E,0
rsh:    PUSH    HL
        LD      D,A
        LD      A,L                     ; the count
        PUSH    BC
        INC     SP
        POP     HL
        DEC     SP
        CP      A,32
        JR      C,sr1
        LD      A,32                    ; four byte steps leave the fill alone
sr1:    SUB     A,8                     ; whole bytes first
        JR      C,sr2
        LD      C,L
        LD      L,H
        LD      H,D
        LD      D,E
        JR      sr1
sr2:    ADD     A,8
        JR      Z,sr5
        LD      B,A
        INC     E
        JR      Z,sr4                   ; the fill was 0FFh: arithmetic
sr3:    SRL     D
        RR      H
        RR      L
        RR      C
        DJNZ    sr3
        JR      sr5
sr4:    SRA     D
        RR      H
        RR      L
        RR      C
        DJNZ    sr4
sr5:    LD      A,C
        PUSH    HL
        DEC     SP
        POP     BC
        INC     SP
        LD      C,A
        LD      A,D
        POP     HL
        POP     DE
        RET
        END
