@echo off
rem LHA A ARCHIVE FILE: adds FILE to the LZH ARCHIVE under its bare name,
rem with the sysop's own LHA for Windows, read back by the full 7-Zip.
setlocal EnableExtensions DisableDelayedExpansion
if /i not "%~1"=="a" goto usage
if "%~3"=="" goto usage
if not "%~4"=="" goto usage
call "%~dp0archive-common.cmd" LHA lzh "%~2" "%~3"
exit /b %ERRORLEVEL%
:usage
echo LHA: usage: LHA A archive file>&2
exit /b 2
