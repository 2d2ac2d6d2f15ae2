@echo off
rem Shared by kormel's archivers PKZIP.CMD, LHA.CMD and ARJ.CMD, which call it
rem once they have checked their command line:
rem   archive-common.cmd ARCHIVER TYPE ARCHIVE FILE
rem ARCHIVER is the caller's name (for messages), TYPE the archive type as
rem 7-Zip names it (zip, lzh, arj).
rem
rem FILE, a day file, goes into ARCHIVE under its bare name, and the exit
rem code is 0 only once 7-Zip has read back from the archive exactly the
rem bytes meant for that entry. The work is done on a copy in a hidden
rem folder beside the archive, which takes the archive's place only when it
rem has been checked: a failure leaves the old archive, with the days it
rem already holds, as it was. An existing archive that cannot be read is
rem never touched. The folder is named after the archive, so that one a
rem killed run left behind is removed by the next.
rem
rem An entry of the same name that was last changed on the same calendar day
rem as FILE (the copy of a run earlier today) is not simply replaced, since
rem that run may have deleted the mailer log it came from: when FILE begins
rem with what the entry holds, the log was read again and FILE replaces the
rem entry; otherwise FILE is stored behind the entry's bytes. An entry of
rem another day is replaced. DAYFILE.EXE, beside this file, weighs that.
setlocal EnableExtensions DisableDelayedExpansion
set "ARCHIVER=%~1"
set "TYPE=%~2"
set "archive=%~f3"
set "archive_dir=%~dp3"
set "archive_name=%~nx3"
set "file=%~f4"
set "file_dir=%~dp4"
set "name=%~nx4"
set "dayfile=%~dp0DAYFILE.EXE"
set "work="

call :find_tools
if errorlevel 1 exit /b 127

set "why=cannot read %file%"
if not exist "%file%" goto fail
if exist "%file%\*" goto fail
set "why=no directory for %archive%"
if not exist "%archive_dir%" goto fail
set "why=no archive name in %archive%"
if "%archive_name%"=="" goto fail
set "why=%archive% is not a file"
if exist "%archive%\*" goto fail

set "work=%archive_dir%.kormel-%archive_name%"
if exist "%work%\*" rmdir /s /q "%work%"
set "why=cannot write in %archive_dir%"
mkdir "%work%" 2>nul
if not exist "%work%\*" (set "work=" & goto fail)
attrib +h "%work%" >nul 2>nul
type nul >"%work%\output"
set "copy=%work%\archive.%TYPE%"
set "added=%file%"
set "from_dir=%file_dir%"
if not exist "%archive%" goto add

set "why=cannot copy %archive%"
copy /b /y "%archive%" "%copy%" >nul 2>>"%work%\output"
if errorlevel 1 goto fail
set "why=cannot read the archive %archive%: it is left as it is"
call :entry_size
if errorlevel 1 goto fail
set "why=%archive% holds more than one %name%: it is left as it is"
if "%listed%"=="many" goto fail
if "%listed%"=="" goto add
set "why=cannot read back %name% from %archive%: it is left as it is"
call :read_entry stored "%listed%"
if errorlevel 1 goto fail
set "why=cannot put today's %name% together in %archive_dir%"
"%dayfile%" JOIN "%work%\stored\%name%" "%file%" "%work%\%name%" 2>>"%work%\output"
if errorlevel 2 goto fail
if errorlevel 1 goto add
set "added=%work%\%name%"
set "from_dir=%work%\"

:add
set "why=could not add %name% to %archive%"
pushd "%from_dir%"
if errorlevel 1 goto fail
call :add_%TYPE% "%copy%" "%name%" <nul >>"%work%\output" 2>&1
set "added_code=%ERRORLEVEL%"
popd
if not "%added_code%"=="0" goto fail

rem The entry must read back as the bytes meant for it, and with a time of
rem their day, by which a later run today knows it for today's.
for %%A in ("%added%") do set "size=%%~zA"
set "why=%archive% does not hold %name% of %size% bytes after adding it"
call :entry_size
if errorlevel 1 goto fail
if not "%listed%"=="%size%" goto fail
call :read_entry check "%size%"
if errorlevel 1 goto fail
"%dayfile%" CHECK "%work%\check\%name%" "%added%" "%file%" 2>>"%work%\output"
if errorlevel 1 goto fail
set "why=cannot put the new %archive% in place"
"%dayfile%" PLACE "%copy%" "%archive%" 2>>"%work%\output"
if errorlevel 1 goto fail
rmdir /s /q "%work%"
exit /b 0

:fail
if defined work if exist "%work%\output" type "%work%\output" >&2
call :say
if defined work if exist "%work%\*" rmdir /s /q "%work%"
exit /b 1

rem :say: WHY as one line on standard error; the text is never parsed again,
rem so that a name with & or ^ in it is written as it is.
:say
for /f "delims=" %%M in ("%why%") do echo %ARCHIVER%: %%M>&2
exit /b 0

rem :find_tools: 7-Zip, and the program that writes TYPE's archives when it
rem is not 7-Zip, or one line that says which is missing.
:find_tools
set "SEVENZIP="
for %%I in (7z.exe) do set "SEVENZIP=%%~$PATH:I"
if not defined SEVENZIP if exist "%ProgramFiles%\7-Zip\7z.exe" set "SEVENZIP=%ProgramFiles%\7-Zip\7z.exe"
rem The standalone 7za.exe writes and reads ZIP only.
if not defined SEVENZIP if /i "%TYPE%"=="zip" for %%I in (7za.exe) do set "SEVENZIP=%%~$PATH:I"
if defined SEVENZIP goto find_writer
set "why=7-Zip is not installed (7z.exe on the Path, or in %ProgramFiles%\7-Zip), which reads the %TYPE% archive back"
if /i "%TYPE%"=="zip" set "why=7-Zip is not installed (7z.exe or 7za.exe on the Path, or in %ProgramFiles%\7-Zip)"
call :say
exit /b 1
:find_writer
if /i "%TYPE%"=="zip" exit /b 0
call :find_program %TYPE%
if defined WRITER exit /b 0
set "why=LHA for Windows is not installed (LHA.EXE beside kormel.exe, in libexec or on the Path)"
if /i "%TYPE%"=="arj" set "why=ARJ for Windows is not installed (ARJ32.EXE or ARJ.EXE beside kormel.exe, in libexec or on the Path)"
call :say
exit /b 1

rem :find_program TYPE: the sysop's own LHA or ARJ, by its .EXE name so that
rem this script's own LHA.CMD or ARJ.CMD is never taken for it; beside
rem kormel.exe or in libexec first, since a program on the Path gets
rem kormel's command itself.
:find_program
set "WRITER="
if /i "%1"=="lzh" (set "programs=LHA.EXE") else set "programs=ARJ32.EXE ARJ.EXE"
for %%P in (%programs%) do if not defined WRITER if exist "%~dp0..\%%P" set "WRITER=%~dp0..\%%P"
for %%P in (%programs%) do if not defined WRITER if exist "%~dp0%%P" set "WRITER=%~dp0%%P"
for %%P in (%programs%) do if not defined WRITER for %%I in (%%P) do set "WRITER=%%~$PATH:I"
exit /b 0

rem :entry_size: LISTED becomes the size of the entry NAME in the copy,
rem "many" when more than one entry has that name, nothing when none has;
rem errorlevel 1 when 7-Zip cannot read the copy.
:entry_size
set "listed="
"%SEVENZIP%" l -slt -t%TYPE% -- "%copy%" >"%work%\listing" 2>>"%work%\output"
if errorlevel 1 exit /b 1
"%dayfile%" ENTRY "%name%" <"%work%\listing" >"%work%\listed" 2>>"%work%\output"
if errorlevel 1 exit /b 1
set /p listed=<"%work%\listed"
exit /b 0

rem :read_entry DIR SIZE: extracts the entry NAME into the new folder DIR of
rem the work folder, with its stored time; errorlevel 1 unless it reads back
rem whole, SIZE bytes.
:read_entry
set "read_size="
mkdir "%work%\%~1" 2>nul
"%SEVENZIP%" x -y -t%TYPE% "-o%work%\%~1" -- "%copy%" "%name%" >>"%work%\output" 2>&1 <nul
if errorlevel 1 exit /b 1
if not exist "%work%\%~1\%name%" exit /b 1
for %%A in ("%work%\%~1\%name%") do set "read_size=%%~zA"
if not "%read_size%"=="%~2" exit /b 1
exit /b 0

rem :add_TYPE ARCHIVE NAME: adds NAME, in the current folder, to ARCHIVE,
rem replacing an entry of that name.
:add_zip
"%SEVENZIP%" a -tzip -y -- "%~1" "%~2"
exit /b %ERRORLEVEL%
:add_lzh
"%WRITER%" a "%~1" "%~2"
exit /b %ERRORLEVEL%
:add_arj
"%WRITER%" a -y -i -e "%~1" "%~2"
exit /b %ERRORLEVEL%
