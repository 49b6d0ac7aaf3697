@echo off
rem Stands in for PCBoard in the node's folder, where DOSBox's autoexec calls it.
rem A board's own BOARD.BAT runs PCBoard here, and then, when PCBoard has left
rem for its event with errorlevel 1, the event batch it copied to EVENT.BAT:
rem   pcboard
rem   if exist event.bat event
rem Run without CALL, the event batch takes this one's place; it does the
rem maintenance and, under TARVELIN, ends without starting the board again.
rem Then DOSBox's autoexec goes on to EXIT, DOSBox ends, and the loop starts
rem TARVELIN again, which waits for the reload time.
rem This stand-in only keeps what the board found: its PCBOARD.DAT, as SEEN.DAT.
copy PCBOARD.DAT SEEN.DAT
if exist event.bat event
