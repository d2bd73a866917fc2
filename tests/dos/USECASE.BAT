@ECHO OFF
REM The batch-file use of both programs: "@set" lines into a second batch file, then CALL it.
PRENDIVA 25 1 2009 /set > T1.BAT
CALL T1.BAT
ECHO datenum_=%datenum_%> USECASE.OUT
SELKOMAR 2454857 /set > T2.BAT
CALL T2.BAT
ECHO dd_=%dd_% ddpad_=%ddpad_% mm_=%mm_% mmpad_=%mmpad_% yyyy_=%yyyy_%>> USECASE.OUT
SELKOMAR /set > T3.BAT
CALL T3.BAT
ECHO today dd_=%dd_% ddpad_=%ddpad_% mm_=%mm_% mmpad_=%mmpad_% yyyy_=%yyyy_%>> USECASE.OUT
PRENDIVA /set > T4.BAT
CALL T4.BAT
ECHO today datenum_=%datenum_%>> USECASE.OUT
PRENDIVA >> USECASE.OUT
SELKOMAR /x > NUL
IF ERRORLEVEL 1 GOTO NONZERO
ECHO invalid option: status 0>> USECASE.OUT
:NONZERO
