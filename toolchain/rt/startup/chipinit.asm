; The chip set-up from the start-up parameters that the IDE's build puts
; into the linker command file from the target's settings: the internal
; RAM's control bits and upper address byte (ports B4h and B5h) and the
; flash controller (port F8h: wait states and enable).
        .ASSUME ADL=1
        XREF    __RAM_CTL_INIT_PARAM, __RAM_ADDR_U_INIT_PARAM, __FLASH_CTL_INIT_PARAM
        XDEF    __chip_init
        SEGMENT CODE

RAM_CTL         EQU     0B4h
RAM_ADDR_U      EQU     0B5h
FLASH_CTRL      EQU     0F8h

__chip_init:
        LD      A,__FLASH_CTL_INIT_PARAM
        OUT0    (FLASH_CTRL),A
        LD      A,__RAM_ADDR_U_INIT_PARAM
        OUT0    (RAM_ADDR_U),A
        LD      A,__RAM_CTL_INIT_PARAM
        OUT0    (RAM_CTL),A
        RET
        END
