; errno of a single-threaded program.
        .ASSUME ADL=1
        XDEF    _errno
        SEGMENT BSS
_errno: DS      3
        END
