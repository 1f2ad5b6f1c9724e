; setjmp and longjmp of the C library. A jmp_buf keeps what a compiled
; caller needs to go on after setjmp's call: the stack pointer at the call,
; the frame pointer IX and the return address (9 bytes). Every other
; register a caller keeps across a call lives in its frame.
        .ASSUME ADL=1
        XDEF    _setjmp, _longjmp
        SEGMENT CODE

; int setjmp(jmp_buf env): 0 when called, the value given to longjmp when
; it returns again.
_setjmp:
        LD      IY,3
        ADD     IY,SP
        LD      IY,(IY+0)               ; env
        LD      HL,0
        ADD     HL,SP
        LD      (IY+0),HL
        LD      (IY+3),IX
        POP     HL
        PUSH    HL
        LD      (IY+6),HL
        LD      HL,0
        RET

; void longjmp(jmp_buf env, int value): setjmp returns value, or 1 for 0.
_longjmp:
        LD      IY,3
        ADD     IY,SP
        LD      HL,(IY+3)               ; value
        LD      IY,(IY+0)               ; env
        LD      DE,0
        OR      A,A
        SBC     HL,DE
        JR      NZ,lj1
        INC     HL
lj1:    LD      DE,(IY+0)
        INC     DE
        INC     DE
        INC     DE                      ; the stack as after setjmp's return
        EX      DE,HL
        LD      SP,HL
        EX      DE,HL
        LD      IX,(IY+3)
        LD      DE,(IY+6)
        PUSH    DE
        RET
        END
