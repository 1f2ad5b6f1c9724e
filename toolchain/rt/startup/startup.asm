; The start-up of a C program. The CPU leaves reset in 16-bit mode at
; address 0, where .startup holds one jump to the start code in 24-bit
; mode; the addresses of the restart and interrupt slots stay free for the
; jumps that __SET_VECTOR places there.
;
; The start code: the stack at __stack, the initialised data copied from
; its ROM image, the zeroed data cleared, the code copied to RAM when the
; link asks for it, __chip_init (empty unless the link brings the chip's
; own), the interrupt vector table, then main (with argc 0 and argv NULL)
; and exit with its result. Interrupts stay disabled until the program
; enables them.
;
; The vector table sits at 100h (I = 1): entry n, for interrupt source n
; (0 to 47), holds the address of the four-byte jump slot at 200h + 4n,
; which __SET_VECTOR(200h + 4n, handler) fills.
        XREF    __stack, __low_romdata, __low_data, __len_data, __low_bss, __len_bss
        XREF    __low_romcode, __low_code, __len_code, __copy_code_to_ram
        XREF    __chip_init, _main, _exit
        XDEF    __start

        DEFINE  .startup, SPACE=ROM
        SEGMENT .startup
        .ASSUME ADL=0
        JP.LIL  __start

        SEGMENT CODE
        .ASSUME ADL=1
__start:
        DI
        LD      SP,__stack
        LD      HL,__low_romdata        ; the initialised data
        LD      DE,__low_data
        LD      BC,__len_data
        CALL    copy
        LD      HL,__copy_code_to_ram
        LD      BC,0
        OR      A,A
        SBC     HL,BC
        JR      Z,st1
        LD      HL,__low_romcode
        LD      DE,__low_code
        LD      BC,__len_code
        CALL    copy
st1:    LD      HL,__low_bss            ; the zeroed data
        LD      BC,__len_bss
        CALL    clear
        CALL    __chip_init
        LD      A,1                     ; the vector table at 100h
        LD      I,A
        IM      2
        LD      HL,0
        PUSH    HL                      ; argv
        PUSH    HL                      ; argc
        CALL    _main
        POP     BC
        POP     BC
        PUSH    HL
        CALL    _exit                   ; does not come back

; BC bytes from HL to DE; none for a length of 0.
copy:   PUSH    HL
        LD      HL,0
        OR      A,A
        SBC     HL,BC
        POP     HL
        RET     Z
        LDIR
        RET

; BC bytes from HL cleared; none for a length of 0.
clear:  PUSH    HL
        LD      HL,0
        OR      A,A
        SBC     HL,BC
        POP     HL
        RET     Z
        LD      (HL),0
        DEC     BC
        PUSH    HL
        LD      HL,0
        OR      A,A
        SBC     HL,BC
        POP     HL
        RET     Z
        PUSH    HL
        POP     DE
        INC     DE
        LDIR
        RET

        DEFINE  __vectab, SPACE=ROM, ORG=100h
        SEGMENT __vectab
        DW      200h, 204h, 208h, 20Ch     ; sources 0-3
        DW      210h, 214h, 218h, 21Ch     ; sources 4-7
        DW      220h, 224h, 228h, 22Ch     ; sources 8-11
        DW      230h, 234h, 238h, 23Ch     ; sources 12-15
        DW      240h, 244h, 248h, 24Ch     ; sources 16-19
        DW      250h, 254h, 258h, 25Ch     ; sources 20-23
        DW      260h, 264h, 268h, 26Ch     ; sources 24-27
        DW      270h, 274h, 278h, 27Ch     ; sources 28-31
        DW      280h, 284h, 288h, 28Ch     ; sources 32-35
        DW      290h, 294h, 298h, 29Ch     ; sources 36-39
        DW      2A0h, 2A4h, 2A8h, 2ACh     ; sources 40-43
        DW      2B0h, 2B4h, 2B8h, 2BCh     ; sources 44-47
        END
