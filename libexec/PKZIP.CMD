@echo off
rem PKZIP ARCHIVE FILE: adds FILE to the zip ARCHIVE under its bare name,
rem with 7-Zip (7z.exe or 7za.exe).
setlocal EnableExtensions DisableDelayedExpansion
if "%~2"=="" goto usage
if not "%~3"=="" goto usage
call "%~dp0archive-common.cmd" PKZIP zip "%~1" "%~2"
exit /b %ERRORLEVEL%
:usage
echo PKZIP: usage: PKZIP archive file>&2
exit /b 2
