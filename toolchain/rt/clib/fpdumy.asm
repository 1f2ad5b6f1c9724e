; printf's float conversions for a program linked without the floating-point
; library: each writes a single "?". void __pf_e/__pf_f/__pf_g(__pf_out *o,
; int flags, int width, int precision, float value), whose output state
; begins with the function that takes one character, put(o, c).
        .ASSUME ADL=1
        XDEF    ___pf_e, ___pf_f, ___pf_g
        SEGMENT CODE

___pf_e:
___pf_f:
___pf_g:
        LD      HL,3
        ADD     HL,SP
        LD      HL,(HL)                 ; o
        LD      BC,'?'
        PUSH    BC
        PUSH    HL
        LD      HL,(HL)                 ; o->put
        CALL    jphl
        POP     BC
        POP     BC
        RET

jphl:   JP      (HL)
        END
