; 16-bit arithmetic right shift: the low 16 bits of HL shifted by the count
; in BC (its low 16 bits) or, in the _b form, in A; the result in HL, whose
; upper byte is not part of the value. A count of 16 or more gives the sign
; in every bit. Only HL and the flags change.
        .ASSUME ADL=1
        XDEF    __sshrs, __sshrs_b
        XREF    __scount16
        SEGMENT CODE

__sshrs:
        PUSH    AF
        CALL    __scount16
        CALL    __sshrs_b
        POP     AF
        RET

__sshrs_b:
        PUSH    AF
        PUSH    BC
        CP      A,16
        JR      C,ss1
        LD      A,15                    ; 15 places fill every bit with the sign
ss1:    CP      A,8
        JR      C,ss2
        LD      B,A
        LD      L,H
        LD      A,H
        RLA
        SBC     A,A
        LD      H,A
        LD      A,B
        SUB     A,8
ss2:    LD      B,A
        INC     B
        JR      ss4
ss3:    SRA     H
        RR      L
ss4:    DJNZ    ss3
        POP     BC
        POP     AF
        RET
        END
