; The kernel's debug support: __tavik_switched, called at every task
; switch, counts the switches in tavik_switches for the debugger, and the
; record tavik_debug_info tells it the kernel's version and variant. It is
; assembled twice: with _PI=1 for the variant with priority inheritance
; (tavikdpi.lib), else without (tavikdnpi.lib).
        .ASSUME ADL=1
        XDEF    __tavik_switched, _tavik_switches, _tavik_debug_info
        SEGMENT BSS
_tavik_switches:
        DS      3
        SEGMENT CODE
_tavik_debug_info:
        DB      "TAVIK", 1, 0           ; name, version 1.0
        IF      _PI
        DB      "PI", 0
        ELSE
        DB      "NPI", 0
        ENDIF

__tavik_switched:
        LD      HL,(_tavik_switches)
        INC     HL
        LD      (_tavik_switches),HL
        RET
        END
