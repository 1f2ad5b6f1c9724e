; 16-bit logical right shift: the low 16 bits of HL shifted by the count in
; BC (its low 16 bits) or, in the _b form, in A; the result in HL, whose
; upper byte is not part of the value. A count of 16 or more gives 0. Only HL
; and the flags change.
        .ASSUME ADL=1
        XDEF    __sshru, __sshru_b
        XREF    __scount16
        SEGMENT CODE

__sshru:
        PUSH    AF
        CALL    __scount16
        CALL    __sshru_b
        POP     AF
        RET

__sshru_b:
        PUSH    AF
        PUSH    BC
        CP      A,16
        JR      NC,zero
        CP      A,8
        JR      C,su1
        LD      L,H
        LD      H,0
        SUB     A,8
su1:    LD      B,A
        INC     B
        JR      su3
su2:    SRL     H
        RR      L
su3:    DJNZ    su2
        POP     BC
        POP     AF
        RET
zero:   LD      HL,0
        POP     BC
        POP     AF
        RET
        END
