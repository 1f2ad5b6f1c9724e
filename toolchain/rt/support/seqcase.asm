; Switch dispatch through a dense case table that follows the call: a
; 16-bit count, the 24-bit value of the first case, the count's targets for
; the values from it on, then the default target. HL holds the selector,
; widened to 24 bits. __seqcase jumps to the target; __seqcaseD returns to
; its caller, where a JP (HL) stands before the table, with the target in
; HL. Only HL and the flags change.
        .ASSUME ADL=1
        XDEF    __seqcase, __seqcaseD
        SEGMENT CODE

__seqcase:
        PUSH    AF
        PUSH    DE
        EX      DE,HL
        LD      HL,6
        ADD     HL,SP
        LD      HL,(HL)                 ; the table
        CALL    index
        EX      DE,HL
        LD      HL,6
        ADD     HL,SP
        LD      (HL),DE                 ; the target in place of the return address
        POP     DE
        POP     AF
        RET

__seqcaseD:
        PUSH    AF
        PUSH    DE
        EX      DE,HL
        LD      HL,6
        ADD     HL,SP
        LD      HL,(HL)
        INC     HL                      ; the table, past the JP (HL)
        CALL    index
        POP     DE
        POP     AF
        RET

; DE: the selector, HL: the table; the target comes back in HL. DE and the
; flags change.
index:  PUSH    BC
        LD      BC,0
        LD      C,(HL)
        INC     HL
        LD      B,(HL)
        INC     HL                      ; the count
        PUSH    BC
        LD      BC,(HL)                 ; the first value
        INC     HL
        INC     HL
        INC     HL
        EX      DE,HL
        OR      A,A
        SBC     HL,BC                   ; the selector's place in the table
        POP     BC
        OR      A,A
        SBC     HL,BC
        ADD     HL,BC                   ; carry: the place is within the count
        JR      C,i1
        PUSH    BC
        POP     HL                      ; outside: the default, after the last
i1:     PUSH    HL
        POP     BC
        ADD     HL,HL
        ADD     HL,BC
        ADD     HL,DE
        LD      HL,(HL)
        POP     BC
        RET
        END
