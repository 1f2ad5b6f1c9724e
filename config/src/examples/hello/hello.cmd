; hello.cmd: builds the example, runs it on the simulator to line 14,
; prints the sum, steps over the greeting and runs on to the end of main.
; Run it with: cmdrun hello.cmd
; The project keeps its breakpoints when the run ends, and BP on a line
; that has one takes it away: the file clears them first, so that every
; run starts from the same state.
OPEN PROJECT "hello.velmoraproj"
CLEAR ALL
BUILD
CONNECT
DOWNLOAD
BP MOD "hello.c" LINE 14
GO
WAIT BP 10000
PRINT "sum=%d" sum
STEP
WAIT BP 10000
BP MOD "hello.c" LINE 17
GO
WAIT BP 10000
QUIT
EXIT
