; The count of the 16-bit shifts that take it in BC: A := the count in B:C,
; 255 for any count above 255 (which every shift treats as 16 or more). One
; module of its own for the left, logical right and arithmetic right shifts,
; so that a program shifting more than one way links it once. Only A and the
; flags change.
        .ASSUME ADL=1
        XDEF    __scount16
        SEGMENT CODE

__scount16:
        LD      A,B
        OR      A,A
        LD      A,C
        RET     Z
        LD      A,255
        RET
        END
