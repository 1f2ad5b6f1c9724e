; Switch dispatch through a case table that follows the call: a 16-bit
; count, then per case a value of 1 (__case8), 2 (__case16) or 3 bytes
; (__case24, __case) and a 24-bit target, then the default target. HL holds
; the selector, widened to 24 bits; a case matches when its value, widened
; with zeros, equals it. The routines without D jump to the target; the D
; forms return to their caller, where a JP (HL) stands before the table,
; with the target in HL. Only HL and the flags change.
        .ASSUME ADL=1
        XDEF    __case8, __case16, __case24, __case, __case8D, __case16D, __case24D
        SEGMENT CODE

__case8:
        PUSH    AF
        LD      A,1
        JR      jump
__case16:
        PUSH    AF
        LD      A,2
        JR      jump
__case24:
__case:
        PUSH    AF
        LD      A,3
jump:   PUSH    DE
        EX      DE,HL
        LD      HL,6
        ADD     HL,SP
        LD      HL,(HL)                 ; the table
        CALL    search
        EX      DE,HL
        LD      HL,6
        ADD     HL,SP
        LD      (HL),DE                 ; the target in place of the return address
        POP     DE
        POP     AF
        RET

__case8D:
        PUSH    AF
        LD      A,1
        JR      give
__case16D:
        PUSH    AF
        LD      A,2
        JR      give
__case24D:
        PUSH    AF
        LD      A,3
give:   PUSH    DE
        EX      DE,HL
        LD      HL,6
        ADD     HL,SP
        LD      HL,(HL)
        INC     HL                      ; the table, past the JP (HL)
        CALL    search
        POP     DE
        POP     AF
        RET

; DE: the selector, HL: the table, A: the value width. The target comes
; back in HL; A and the flags change. IX counts the cases, BC takes each
; value.
search: PUSH    BC
        PUSH    IX
        LD      IX,0
        LD      C,(HL)
        INC     HL
        LD      B,(HL)
        INC     HL
        LD      IXL,C
        LD      IXH,B
        DEC     A
        JR      Z,w1
        DEC     A
        JR      Z,w2
w3:     LD      A,IXL
        OR      A,IXH
        JR      Z,target
        LD      BC,(HL)
        INC     HL
        INC     HL
        INC     HL
        CALL    same
        JR      Z,target
        INC     HL
        INC     HL
        INC     HL
        DEC     IX
        JR      w3
w2:     LD      A,IXL
        OR      A,IXH
        JR      Z,target
        LD      BC,0
        LD      C,(HL)
        INC     HL
        LD      B,(HL)
        INC     HL
        CALL    same
        JR      Z,target
        INC     HL
        INC     HL
        INC     HL
        DEC     IX
        JR      w2
w1:     LD      A,IXL
        OR      A,IXH
        JR      Z,target
        LD      BC,0
        LD      C,(HL)
        INC     HL
        CALL    same
        JR      Z,target
        INC     HL
        INC     HL
        INC     HL
        DEC     IX
        JR      w1
target: LD      HL,(HL)
        POP     IX
        POP     BC
        RET

; Z when DE equals BC.
same:   EX      DE,HL
        OR      A,A
        SBC     HL,BC
        ADD     HL,BC
        EX      DE,HL
        RET
        END
