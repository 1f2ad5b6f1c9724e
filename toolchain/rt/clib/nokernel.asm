; The hooks by which the C library's multi-threaded parts (crtM) lock their
; shared state through the real-time kernel, for a program without the
; kernel: they do nothing. void __kernel_lock(int lock) and
; __kernel_unlock(int lock), lock 0 the heap, 1 the console.
        .ASSUME ADL=1
        XDEF    __kernel_lock, __kernel_unlock
        SEGMENT CODE

__kernel_lock:
__kernel_unlock:
        RET
        END
