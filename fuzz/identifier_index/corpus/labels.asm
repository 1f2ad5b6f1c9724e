COUNT   EQU 15
start:  LD SP, x
  LD B, COUNT
next: DJNZ next
value .set 3
size = 4
