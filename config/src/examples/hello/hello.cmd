; hello.cmd: builds the example, runs it on the simulator to line 14,
; prints the sum, steps over the greeting and runs on to the end of main.
; Run it with: cmdrun hello.cmd
OPEN PROJECT "hello.velmoraproj"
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
