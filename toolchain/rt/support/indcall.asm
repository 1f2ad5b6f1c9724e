; A call through a function pointer: the code generator loads the address
; into IY and calls here.
        .ASSUME ADL=1
        XDEF    __indcall
        SEGMENT CODE

__indcall:
        JP      (IY)
        END
