        XDEF start
        XREF ext
start:  LD A,5
        JR near         ; 127 ahead: stays short
        DS 127
near:   JR far          ; 128 ahead: becomes JP
        DS 128
far:    CALL ext
back:   DS 126
        JR back         ; 128 back: stays short
back2:  DS 127
        JR back2        ; 129 back: becomes JP
        DB 1,2,3
