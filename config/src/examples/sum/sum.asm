; sum: the example project of the VexaR26 evaluation target.
;
; Copies a table of the squares 1..15 from ROM into RAM with LDIR, adds up
; the copy in a subroutine, stores the 24-bit sum in RAM and halts.
; Expected: HL = result = 1240 (0004D8h), SPL back at the top of the stack.
;
; The CPU leaves reset in 16-bit mode at address 0; the first instruction
; jumps to the program in 24-bit (ADL) mode.

        XREF    __stack                 ; defined by the linker command file
        XDEF    start, sum, result

COUNT   EQU     15                      ; entries in the table

        SEGMENT CODE
        .ASSUME ADL=0
reset:  JP.LIL  start

        .ASSUME ADL=1
start:  LD      SP, __stack
        LD      HL, squares             ; copy the table into RAM
        LD      DE, copy
        LD      BC, COUNT
        LDIR
        LD      HL, copy                ; and add up the copy
        LD      B, COUNT
        CALL    sum
        LD      (result), HL
        HALT

; sum: HL := the sum of the B bytes at HL. Changes DE, IX, B and the flags.
sum:    PUSH    HL
        POP     IX
        LD      HL, 0
        LD      DE, 0
next:   LD      E, (IX+0)
        ADD     HL, DE
        INC     IX
        DJNZ    next
        RET

squares:
        DB      1, 4, 9, 16, 25, 36, 49, 64, 81, 100, 121, 144, 169, 196, 225

        SEGMENT DATA
copy:   DS      COUNT
result: DS      3

        END
