@echo off
rem Builds the example C64 program in cmd.exe: framepoke turns the screen
rem frames and the colour frames into
rem speedcode, framepoke-cost checks that every frame step fits the raster
rem time it has, framepoke-play writes the player, its tables and the
rem routines into play.asm (and the memory map into play.map), and ACME
rem assembles it with player.asm into player.prg. It makes everything anew
rem on every run; that takes a moment.
rem
rem   build.bat                    framepoke.exe, framepoke-cost.exe and
rem                                framepoke-play.exe from the folder above
rem                                this one
rem   set STEP_BUDGET=405          then build.bat fails: step 2 takes 406
rem                                cycles
rem   build.bat clean              removes what it made
rem
rem FRAMEPOKE, FRAMEPOKE_COST, FRAMEPOKE_PLAY and ACME name the programs
rem to run when they
rem are set; ACME is otherwise acme, found on PATH (acme.exe, ACME's
rem Windows build). The exit status is 0 when player.prg was made and 1
rem otherwise, for "if errorlevel 1" in a script that calls this one.
setlocal
cd /d "%~dp0"
if not defined FRAMEPOKE set "FRAMEPOKE=%~dp0..\framepoke.exe"
if not defined FRAMEPOKE_COST set "FRAMEPOKE_COST=%~dp0..\framepoke-cost.exe"
if not defined FRAMEPOKE_PLAY set "FRAMEPOKE_PLAY=%~dp0..\framepoke-play.exe"
if not defined ACME set "ACME=acme"
rem The most cycles one frame step may take: the player runs a step's two
rem routines, screen routine k and colour routine k, while the beam is
rem outside the text area, from raster line 251 to line 50 of the next
rem frame. On NTSC, the shorter case, that is 63 lines of 65 cycles, 4095
rem cycles, of which the player's own take at most 90 (play.map says so).
if not defined STEP_BUDGET set "STEP_BUDGET=4005"

if /i "%~1"=="clean" (
  del /q player.prg play.asm play.map screen.asm colour.asm screen.asm.log colour.asm.log 2>nul
  exit /b 0
)

rem Each run ends with its first frame again, so that the animation loops.
rem framepoke reports a failure in its console text on the standard output,
rem so that goes to a log beside the speedcode, which is shown when the run
rem fails and removed when it succeeds. A failed run's speedcode is removed
rem too: it holds the routines written before the failure only. The
rem frames are named one by one: a wildcard such as screen*.bin takes them
rem in the order the disk lists them, which on a FAT or exFAT stick is the
rem order they were copied there.
call "%FRAMEPOKE%" -l SCREEN -o screen.asm screen0.bin screen1.bin screen2.bin screen3.bin screen0.bin > screen.asm.log
if errorlevel 1 goto screen_failed
del screen.asm.log
call "%FRAMEPOKE%" -l COLOUR -o colour.asm colour0.bin colour1.bin colour2.bin colour3.bin colour0.bin > colour.asm.log
if errorlevel 1 goto colour_failed
del colour.asm.log

rem Prints the routines' costs and each step's sum, and stops the build
rem when a step takes more than STEP_BUDGET cycles, naming it and its
rem routines.
call "%FRAMEPOKE_COST%" --step-budget %STEP_BUDGET% screen.asm colour.asm
if errorlevel 1 exit /b 1

rem The player and its tables at $1000, the routines after them, all below
rem the I/O area at $d000; step k runs screen routine k and colour routine
rem k. A failed run leaves no play.asm.
call "%FRAMEPOKE_PLAY%" --define=SCREEN=0x0400 --define=COLOUR=0xd800 --limit=0xd000 --org=0x1000 --map=play.map -o play.asm screen.asm colour.asm
if errorlevel 1 exit /b 1

call "%ACME%" -f cbm -o player.prg player.asm
if errorlevel 1 (
  del /q player.prg 2>nul
  exit /b 1
)
exit /b 0

:screen_failed
type screen.asm.log
del /q screen.asm 2>nul
exit /b 1

:colour_failed
type colour.asm.log
del /q colour.asm 2>nul
exit /b 1
