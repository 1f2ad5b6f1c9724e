; The start-up of the scenario: into ADL mode, a stack, main, and halt.
        XREF    __stack, _main
        SEGMENT CODE
        .ASSUME ADL=0
        JP.LIL  start
        .ASSUME ADL=1
start:  LD      SP, __stack
        CALL    _main
        HALT
        END
