; The chip set-up of a program linked without the chip's own start-up
; module: nothing to do.
        .ASSUME ADL=1
        XDEF    __chip_init
        SEGMENT CODE

__chip_init:
        RET
        END
