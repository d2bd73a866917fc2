@echo off
setlocal
rem Every way a batch file names the program: quoted in part, quoted whole, bare on PATH, a tab after it.
"%~dp0"selkomar.exe 2454857> paths.out
"%~dp0some dir"\selkomar.exe 2454858>> paths.out
%~dp0"some dir"\selkomar.exe 2454859>> paths.out
"%~dp0some dir\"prendiva.exe 25 1 2009>> paths.out
"%~dp0some dir\selkomar.exe" 2454860>> paths.out
mkdir elsewhere
cd elsewhere
set "PATH=%~dp0some dir;%PATH%"
selkomar 2454861>> ..\paths.out
cd ..
selkomar.exe	2454862>> paths.out
