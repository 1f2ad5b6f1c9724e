; Loads and stores at IX plus a displacement beyond a byte: the address is
; IX + BC. Loads: __bldix into A, __sldix (16 bits, the upper byte
; 0) and __ildix into HL, __lldix into E:HL. Stores: __bstix from A,
; __sstix and __istix from HL, __lstix from E:HL. A load changes only
; its result registers, a store nothing; the flags stay too.
        .ASSUME ADL=1
        XDEF    __bldix, __sldix, __ildix, __lldix
        XDEF    __bstix, __sstix, __istix, __lstix
        SEGMENT CODE

__bldix:
        PUSH    HL
        PUSH    AF
        PUSH    IX
        ADD     IX,BC
        LD      H,(IX+0)
        POP     IX
        POP     AF
        LD      A,H
        POP     HL
        RET

__sldix:
        PUSH    AF
        PUSH    IX
        ADD     IX,BC
        LD      HL,0
        LD      L,(IX+0)
        LD      H,(IX+1)
        POP     IX
        POP     AF
        RET

__ildix:
        PUSH    AF
        PUSH    IX
        ADD     IX,BC
        LD      HL,(IX+0)
        POP     IX
        POP     AF
        RET

__lldix:
        PUSH    AF
        PUSH    IX
        ADD     IX,BC
        LD      HL,(IX+0)
        LD      E,(IX+3)
        POP     IX
        POP     AF
        RET

__bstix:
        PUSH    AF
        PUSH    IX
        ADD     IX,BC
        LD      (IX+0),A
        POP     IX
        POP     AF
        RET

__sstix:
        PUSH    AF
        PUSH    IX
        ADD     IX,BC
        LD      (IX+0),L
        LD      (IX+1),H
        POP     IX
        POP     AF
        RET

__istix:
        PUSH    AF
        PUSH    IX
        ADD     IX,BC
        LD      (IX+0),HL
        POP     IX
        POP     AF
        RET

__lstix:
        PUSH    AF
        PUSH    IX
        ADD     IX,BC
        LD      (IX+0),HL
        LD      (IX+3),E
        POP     IX
        POP     AF
        RET
        END
