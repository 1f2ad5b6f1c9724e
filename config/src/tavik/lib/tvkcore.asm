; Tavik, the real-time kernel: cooperative round-robin scheduling of the
; tasks that tavik_create made. A task runs until it calls tavik_yield (the
; semaphores yield while they wait); each task has a stack of its own.
;   void tavik_init(void)                          no tasks yet
;   int  tavik_create(void (*entry)(void), void *stack_top)
;                                                   the task's number, -1 when
;                                                   the task table is full
;   void tavik_yield(void)                         the next task runs
;   void tavik_start(void)                         runs task 0; returns at
;                                                   once when there is none
;   int  tavik_self(void)                          the running task's number
; The task table (struct tavik_task: the saved stack pointer, then the
; state, 3 bytes each) and its size are in the project's copy of
; tavikcfg.c. A task's entry must never return.
        .ASSUME ADL=1
        XREF    _tavik_tasks, _tavik_task_count
        XREF    __tavik_switched, __kernel_depth
        XDEF    _tavik_init, _tavik_create, _tavik_yield, _tavik_start, _tavik_self
        SEGMENT BSS
current: DS     3
count:  DS      3
        SEGMENT CODE

TASK_SIZE       EQU     6
SAVED_SIZE      EQU     18              ; AF, BC, DE, HL, IX, IY

_tavik_init:
        LD      HL,0
        LD      (current),HL
        LD      (count),HL
        RET

; HL = the entry of the task whose number HL holds.
slot:   PUSH    DE
        PUSH    HL
        POP     DE
        ADD     HL,HL
        ADD     HL,DE                   ; 3n
        ADD     HL,HL                   ; 6n
        LD      DE,_tavik_tasks
        ADD     HL,DE
        POP     DE
        RET

_tavik_create:
        LD      HL,(count)
        LD      DE,(_tavik_task_count)
        OR      A,A
        SBC     HL,DE
        JR      C,cr1
        LD      HL,-1
        RET
cr1:    LD      HL,6
        ADD     HL,SP
        LD      DE,(HL)                 ; the stack's top
        DEC     HL
        DEC     HL
        DEC     HL
        LD      BC,(HL)                 ; the entry
        EX      DE,HL
        DEC     HL
        DEC     HL
        DEC     HL
        LD      (HL),BC                 ; tavik_yield's return goes to the entry
        LD      DE,-SAVED_SIZE
        ADD     HL,DE
        PUSH    HL
        POP     BC                      ; the task's saved stack pointer
        LD      HL,(count)
        CALL    slot
        LD      (HL),BC
        LD      HL,(count)
        PUSH    HL
        INC     HL
        LD      (count),HL
        POP     HL
        RET

; Stays with the running task while the C library holds a lock.
_tavik_yield:
        LD      A,(__kernel_depth)
        OR      A,A
        RET     NZ
        PUSH    AF
        PUSH    BC
        PUSH    DE
        PUSH    HL
        PUSH    IX
        PUSH    IY
        LD      HL,0
        ADD     HL,SP
        EX      DE,HL
        LD      HL,(current)
        CALL    slot
        LD      (HL),DE
        LD      HL,(current)
        INC     HL
        LD      DE,(count)
        OR      A,A
        SBC     HL,DE
        ADD     HL,DE
        JR      C,yd1
        LD      HL,0
yd1:    LD      (current),HL
        CALL    __tavik_switched
resume: LD      HL,(current)
        CALL    slot
        LD      HL,(HL)
        LD      SP,HL
        POP     IY
        POP     IX
        POP     HL
        POP     DE
        POP     BC
        POP     AF
        RET

_tavik_start:
        LD      HL,(count)
        LD      DE,0
        OR      A,A
        SBC     HL,DE
        RET     Z
        LD      HL,0
        LD      (current),HL
        JR      resume

_tavik_self:
        LD      HL,(current)
        RET
        END
