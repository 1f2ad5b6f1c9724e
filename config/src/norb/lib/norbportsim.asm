; Norb port driver for the simulator, which models no general-purpose
; ports: the same calls as norbport.asm over a copy of each port's output
; latch and direction register in RAM. port_read gives the latch, so a
; program reads back what it wrote, as it would from output pins.
        .ASSUME ADL=1
        XDEF    _port_mode, _port_write, _port_read
        SEGMENT BSS
latch:  DS      4
ddr:    DS      4
        SEGMENT CODE

; HL = the port's entry of the table in DE, C = the second argument; carry
; set for a port number outside 0-3.
entry:  LD      HL,9
        ADD     HL,SP
        LD      C,(HL)
        DEC     HL
        DEC     HL
        DEC     HL
        LD      A,(HL)
        CP      A,4
        CCF
        RET     C
        EX      DE,HL
        LD      DE,0
        LD      E,A
        ADD     HL,DE
        OR      A,A                     ; carry clear
        RET

_port_mode:
        LD      DE,ddr
        CALL    entry
        RET     C
        LD      (HL),C
        RET

_port_write:
        LD      DE,latch
        CALL    entry
        RET     C
        LD      (HL),C
        RET

_port_read:
        LD      HL,3
        ADD     HL,SP
        LD      A,(HL)
        LD      HL,0
        CP      A,4
        RET     NC
        LD      DE,latch
        LD      L,A
        ADD     HL,DE
        LD      A,(HL)
        LD      HL,0
        LD      L,A
        RET
        END
