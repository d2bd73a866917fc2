@echo off
rem The batch-file use of both programs in cmd: "@set" lines into a second batch file, then call it.
prendiva 25 1 2009 /set > t1.bat
call t1.bat
echo datenum_=%datenum_%> usecase.out
selkomar 2454857 /set > t2.bat
call t2.bat
echo dd_=%dd_% ddpad_=%ddpad_% mm_=%mm_% mmpad_=%mmpad_% yyyy_=%yyyy_%>> usecase.out
rem Thirty days on, computed by cmd itself and turned back into a date.
set /a later=%datenum_%+30
selkomar %later% >> usecase.out
selkomar /set > t3.bat
call t3.bat
echo today dd_=%dd_% ddpad_=%ddpad_% mm_=%mm_% mmpad_=%mmpad_% yyyy_=%yyyy_%>> usecase.out
prendiva /set > t4.bat
call t4.bat
echo today datenum_=%datenum_%>> usecase.out
prendiva >> usecase.out
rem A program path with blanks, quoted: the arguments still start after it.
"%~dp0some dir\prendiva.exe" 25 1 2009 >> usecase.out
selkomar /x > nul
if errorlevel 1 goto nonzero
echo invalid option: status 0>> usecase.out
:nonzero
