; Tavik semaphores: a count the tasks take and give.
;   void tavik_sem_init(tavik_sem *s, int count)
;   void tavik_sem_take(tavik_sem *s)    yields to the other tasks while the
;                                        count is 0, then takes one
;   void tavik_sem_give(tavik_sem *s)
        .ASSUME ADL=1
        XREF    _tavik_yield
        XDEF    _tavik_sem_init, _tavik_sem_take, _tavik_sem_give
        SEGMENT CODE

_tavik_sem_init:
        LD      HL,6
        ADD     HL,SP
        LD      DE,(HL)
        DEC     HL
        DEC     HL
        DEC     HL
        LD      HL,(HL)
        LD      (HL),DE
        RET

_tavik_sem_take:
        LD      HL,3
        ADD     HL,SP
        LD      HL,(HL)
st1:    LD      DE,(HL)
        PUSH    HL
        EX      DE,HL
        LD      DE,0
        OR      A,A
        SBC     HL,DE
        JR      NZ,st2
        CALL    _tavik_yield
        POP     HL
        JR      st1
st2:    DEC     HL
        EX      DE,HL
        POP     HL
        LD      (HL),DE
        RET

_tavik_sem_give:
        LD      HL,3
        ADD     HL,SP
        LD      HL,(HL)
        LD      DE,(HL)
        INC     DE
        LD      (HL),DE
        RET
        END
