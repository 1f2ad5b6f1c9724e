; Loads and stores at IY plus a displacement beyond a byte: the address is
; IY + BC. Loads: __bldiy into A, __sldiy (16 bits, the upper byte
; 0) and __ildiy into HL, __lldiy into E:HL. Stores: __bstiy from A,
; __sstiy and __istiy from HL, __lstiy from E:HL. A load changes only
; its result registers, a store nothing; the flags stay too.
        .ASSUME ADL=1
        XDEF    __bldiy, __sldiy, __ildiy, __lldiy
        XDEF    __bstiy, __sstiy, __istiy, __lstiy
        SEGMENT CODE

__bldiy:
        PUSH    HL
        PUSH    AF
        PUSH    IY
        ADD     IY,BC
        LD      H,(IY+0)
        POP     IY
        POP     AF
        LD      A,H
        POP     HL
        RET

__sldiy:
        PUSH    AF
        PUSH    IY
        ADD     IY,BC
        LD      HL,0
        LD      L,(IY+0)
        LD      H,(IY+1)
        POP     IY
        POP     AF
        RET

__ildiy:
        PUSH    AF
        PUSH    IY
        ADD     IY,BC
        LD      HL,(IY+0)
        POP     IY
        POP     AF
        RET

__lldiy:
        PUSH    AF
        PUSH    IY
        ADD     IY,BC
        LD      HL,(IY+0)
        LD      E,(IY+3)
        POP     IY
        POP     AF
        RET

__bstiy:
        PUSH    AF
        PUSH    IY
        ADD     IY,BC
        LD      (IY+0),A
        POP     IY
        POP     AF
        RET

__sstiy:
        PUSH    AF
        PUSH    IY
        ADD     IY,BC
        LD      (IY+0),L
        LD      (IY+1),H
        POP     IY
        POP     AF
        RET

__istiy:
        PUSH    AF
        PUSH    IY
        ADD     IY,BC
        LD      (IY+0),HL
        POP     IY
        POP     AF
        RET

__lstiy:
        PUSH    AF
        PUSH    IY
        ADD     IY,BC
        LD      (IY+0),HL
        LD      (IY+3),E
        POP     IY
        POP     AF
        RET
        END
