@echo off
rem ARJ A ARCHIVE FILE: adds FILE to the ARJ ARCHIVE under its bare name,
rem with the sysop's own ARJ for Windows, read back by the full 7-Zip.
setlocal EnableExtensions DisableDelayedExpansion
if /i not "%~1"=="a" goto usage
if "%~3"=="" goto usage
if not "%~4"=="" goto usage
call "%~dp0archive-common.cmd" ARJ arj "%~2" "%~3"
exit /b %ERRORLEVEL%
:usage
echo ARJ: usage: ARJ A archive file>&2
exit /b 2
