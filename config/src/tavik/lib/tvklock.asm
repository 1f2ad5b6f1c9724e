; The hooks by which the C library's multi-threaded parts lock their shared
; state: void __kernel_lock(int lock) and __kernel_unlock(int lock). The
; kernel switches tasks only in tavik_yield, which stays with the running
; task while any lock is held, so a lock is a depth count.
        .ASSUME ADL=1
        XDEF    __kernel_lock, __kernel_unlock, __kernel_depth
        SEGMENT BSS
__kernel_depth:
        DS      1
        SEGMENT CODE

__kernel_lock:
        LD      A,(__kernel_depth)
        INC     A
        LD      (__kernel_depth),A
        RET

__kernel_unlock:
        LD      A,(__kernel_depth)
        OR      A,A
        RET     Z
        DEC     A
        LD      (__kernel_depth),A
        RET
        END
