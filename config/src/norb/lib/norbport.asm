; Norb port driver for the board: the ports A to D through their registers.
;   void port_mode(int port, int directions)   DDR (1 = input); the alternate
;                                              functions stay as they are
;   void port_write(int port, int value)       the output latch
;   int  port_read(int port)                   the pins
; A port number outside 0-3 does nothing (port_read gives 0). C calling
; convention: the arguments on the stack above the return address, the
; result in HL; AF, BC, DE and HL are free.
        INCLUDE "norbport.inc"
        .ASSUME ADL=1
        XDEF    _port_mode, _port_write, _port_read
        SEGMENT CODE

; A = the port number, C = the value (the two arguments).
args:   LD      HL,9
        ADD     HL,SP
        LD      C,(HL)
        DEC     HL
        DEC     HL
        DEC     HL
        LD      A,(HL)
        RET

_port_mode:
        CALL    args
        LD      B,A
        INC     B                       ; DJNZ counts port 0 as 1
        DJNZ    pm1
        LD      A,C
        OUT0    (PA_DDR),A
        RET
pm1:    DJNZ    pm2
        LD      A,C
        OUT0    (PB_DDR),A
        RET
pm2:    DJNZ    pm3
        LD      A,C
        OUT0    (PC_DDR),A
        RET
pm3:    DJNZ    pm4
        LD      A,C
        OUT0    (PD_DDR),A
pm4:    RET

_port_write:
        CALL    args
        LD      B,A
        INC     B                       ; DJNZ counts port 0 as 1
        LD      A,C
        DJNZ    pw1
        OUT0    (PA_DR),A
        RET
pw1:    DJNZ    pw2
        OUT0    (PB_DR),A
        RET
pw2:    DJNZ    pw3
        OUT0    (PC_DR),A
        RET
pw3:    DJNZ    pw4
        OUT0    (PD_DR),A
pw4:    RET

_port_read:
        LD      HL,3
        ADD     HL,SP
        LD      B,(HL)
        INC     B
        XOR     A,A
        DJNZ    pr1
        IN0     A,(PA_DR)
        JR      pr4
pr1:    DJNZ    pr2
        IN0     A,(PB_DR)
        JR      pr4
pr2:    DJNZ    pr3
        IN0     A,(PC_DR)
        JR      pr4
pr3:    DJNZ    pr4
        IN0     A,(PD_DR)
pr4:    LD      HL,0
        LD      L,A
        RET
        END
