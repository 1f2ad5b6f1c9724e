; Function frames. __frameset0 saves IX and points it at its copy, so that
; the first stack argument lies at IX+6; __frameset also makes room for the
; locals: HL holds minus their size. The function's LD SP,IX; POP IX undoes
; either. __frameset leaves three bytes more below the locals than they
; need: the return address waits there while SP moves, so that no byte
; still needed ever lies below SP.
        .ASSUME ADL=1
        XDEF    __frameset, __frameset0
        SEGMENT CODE

__frameset:
        EX      (SP),IX                 ; IX: the return address; IX saved
        PUSH    IX
        LD      IX,3
        ADD     IX,SP                   ; IX: at the saved IX
        ADD     HL,SP
        LD      SP,HL
        LD      HL,(IX-3)
        JP      (HL)

__frameset0:
        EX      (SP),IX
        PUSH    IX
        LD      IX,3
        ADD     IX,SP
        RET
        END
