        .DEBUG "C"
        .DEFINE "_main"
        .CLASS 2
        .TYPE 36
        .ENDEF
        .BEGFUNC "_main",10,"_main"
_main:  NOP
        .LINE 11
        LD A,1
        RET
        .ENDFUNC "_main",12
        XDEF _main
