; 16-bit shifts: the low 16 bits of HL shifted by the count in BC (its low
; 16 bits) or, in the _b forms, in A; the result in HL, whose upper byte is
; not part of the value. A count of 16 or more gives 0, or for the
; arithmetic right shift the sign in every bit. Only HL and the flags
; change.
        .ASSUME ADL=1
        XDEF    __sshl, __sshrs, __sshru, __sshl_b, __sshrs_b, __sshru_b
        SEGMENT CODE

; A := the count in B:C, 255 for any count above 255.
count16:
        LD      A,B
        OR      A,A
        LD      A,C
        RET     Z
        LD      A,255
        RET

__sshl: PUSH    AF
        CALL    count16
        CALL    __sshl_b
        POP     AF
        RET

__sshru:
        PUSH    AF
        CALL    count16
        CALL    __sshru_b
        POP     AF
        RET

__sshrs:
        PUSH    AF
        CALL    count16
        CALL    __sshrs_b
        POP     AF
        RET

__sshl_b:
        PUSH    AF
        PUSH    BC
        CP      A,16
        JR      NC,zero
        CP      A,8
        JR      C,sl1
        LD      H,L                     ; eight places at once
        LD      L,0
        SUB     A,8
sl1:    LD      B,A
        INC     B
        JR      sl3
sl2:    ADD     HL,HL
sl3:    DJNZ    sl2
        POP     BC
        POP     AF
        RET
zero:   LD      HL,0
        POP     BC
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
