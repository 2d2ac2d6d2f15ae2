@echo off
rem kormel once, for the Task Scheduler (kormel-task.xml), in the folder the
rem task starts in, the node's folder. The screen goes to kormel.out there,
rem with no keyboard, so that nothing can wait for a key. kormel always exits
rem 0; this exits 1 when the screen did not end with Done!, so that the Task
rem Scheduler shows the run as failed (kormel.err holds its record).
rem
rem A task that runs while nobody is logged on sees no mapped drive letters.
rem Where the node or its destination is on a share, copy this file into the
rem node's folder, map the drive below, and let the task run that copy:
rem   net use N: \\server\share
setlocal EnableExtensions DisableDelayedExpansion
set "kormel=%~dp0kormel.exe"
if not exist "%kormel%" set "kormel=%ProgramFiles%\kormel\kormel.exe"
if not exist "%kormel%" set "kormel=kormel.exe"
"%kormel%" %1 <NUL >kormel.out 2>&1
rem The last line that is not empty: a good run ends with ...Done!
set "last="
for /f "usebackq delims=" %%L in ("kormel.out") do set "last=%%L"
if not defined last exit /b 1
if not "%last:~-5%"=="Done!" exit /b 1
exit /b 0
