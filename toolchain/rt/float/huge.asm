; HUGE_VAL of math.h: the float +infinity.
        .ASSUME ADL=1
        XDEF    ___huge_val
        SEGMENT CODE
___huge_val:
        DB      00h, 00h, 80h, 7Fh
        END
