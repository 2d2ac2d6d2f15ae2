# Archiving under wine: kormel.exe runs its PKZIP.EXE (kormel's archiver)
# through cmd.exe, checked by the real 7-Zip for Windows (7za.exe) wherever
# a sysop may have it, keeps a day's earlier entry on a rerun, grows a
# month's archive in place, and leaves everything in place when the
# archive cannot be read;
# LZH and ARJ, for which Debian has no Windows programs, through recording
# stand-ins; month.bat on the maintenance day through wine's cmd.exe.
source "$(dirname "$0")/lib.sh"

source "$WINDOWS_E2E_DIR/../e2e/archive_checks.sh"

# archiving_config DELETE ARCHIVER PERIOD DAY: kormel.cfg for ACTIVITY.LOG,
# with the day files in LOGS\ and the fatal-error and transfer files on.
archiving_config() { mkdir -p LOGS; config ACTIVITY.LOG Y Y "$1" "$2" "$3" 'LOGS\' "$4" end; }
expect_done() {
  grep -q 'Done!' screen || fail "the run did not get to Done!: $(head -c 600 stderr)"
  expect_missing kormel.err
}
expect_failed_with_5() {
  expect_status_zero
  expect_no_grep screen 'Done!'
  expect_record 5 "$1"
}
# No work folder of an archiver is left beside the archives.
expect_no_work_folder() {
  ! ls -a LOGS | grep -q '^\.kormel' || fail "a work folder is left in LOGS: $(ls -a LOGS | tr '\n' ' ')"
}

windows_test "monthly ZIP with 7za.exe: a rerun on the same day keeps the first run's lines, the next day adds its own"
if with_7zip; then
  archiving_config Y Z M 0
  mailer_log 'morning 1' '! morning error'
  run_exe 1996-03-16
  expect_done
  cp want.log first.log
  expect_content <(zip_entry LOGS/FDLOG03.ZIP FDLOG.076) first.log
  expect_missing ACTIVITY.LOG
  expect_missing LOGS/FDLOG.076
  mailer_log 'evening 1'
  run_exe 1996-03-16
  expect_done
  expect_content <(zip_entry LOGS/FDLOG03.ZIP FDLOG.076) < <(cat first.log want.log)
  expect_entries LOGS/FDLOG03.ZIP FDLOG.076
  mailer_log 'next day'
  run_exe 1996-03-17
  expect_done
  expect_entries LOGS/FDLOG03.ZIP FDLOG.076 FDLOG.077
  expect_content <(zip_entry LOGS/FDLOG03.ZIP FDLOG.077) want.log
  expect_content <(zip_entry LOGS/FDLOG03.ZIP FDLOG.076) < <(cat first.log <(crlf 'evening 1'))
  expect_content LOGS/FDFATAL.ERR < <(crlf '-- 03-16-1996' '! morning error' '-- 03-16-1996' '-- 03-17-1996')
  expect_no_work_folder
fi

windows_test "a kept mailer log archived twice on one day is in the entry once"
if with_7zip; then
  archiving_config N Z M 0
  mailer_log 'line 1' 'line 2'
  run_exe 1996-03-16
  crlf 'line 3' >>ACTIVITY.LOG
  cp ACTIVITY.LOG want.log
  run_exe 1996-03-16
  expect_done
  expect_content <(zip_entry LOGS/FDLOG03.ZIP FDLOG.076) want.log
fi

# The configuration's names are OEM bytes, as on DOS: 82h is é in code page
# 437, which the Linux side of wine shows in UTF-8.
windows_test "a destination whose name has a letter beyond ASCII: PKZIP.EXE gets the name kormel meant"
if with_7zip; then
  mkdir -p 'LOGSé'
  config ACTIVITY.LOG Y Y Y Z M $'LOGS\x82\\' 0 end
  mailer_log 'a line'
  run_exe 1996-03-16
  expect_done
  expect_content <(zip_entry 'LOGSé/FDLOG03.ZIP' FDLOG.076) want.log
  expect_missing 'LOGSé/FDLOG.076'
fi

windows_test "an entry of another day is replaced; the other days stay"
if with_7zip; then
  archiving_config Y Z M 0
  mkdir -p old
  crlf 'a year ago' >old/FDLOG.076
  crlf 'day 75' >old/FDLOG.075
  touch -d '2020-03-16 12:00' old/FDLOG.076 old/FDLOG.075
  (cd old && zip -q -X ../LOGS/FDLOG03.ZIP FDLOG.075 FDLOG.076)
  mailer_log 'this year'
  run_exe 1996-03-16
  expect_done
  expect_entries LOGS/FDLOG03.ZIP FDLOG.075 FDLOG.076
  expect_content <(zip_entry LOGS/FDLOG03.ZIP FDLOG.076) want.log
  expect_content <(zip_entry LOGS/FDLOG03.ZIP FDLOG.075) old/FDLOG.075
fi

windows_test "daily ZIP: one archive a day, FDLOG076.ZIP"
if with_7zip; then
  archiving_config Y Z D 0
  mailer_log 'a day'
  run_exe 1996-03-16
  expect_done
  expect_entries LOGS/FDLOG076.ZIP FDLOG.076
  expect_content <(zip_entry LOGS/FDLOG076.ZIP FDLOG.076) want.log
fi

windows_test "an archive 7-Zip cannot read is left as it is: 5, day copy and mailer log kept"
if with_7zip; then
  archiving_config Y Z M 0
  printf 'not a zip archive\r\n' >LOGS/FDLOG03.ZIP
  cp LOGS/FDLOG03.ZIP before.zip
  mailer_log 'kept line'
  run_exe 1996-03-16
  expect_failed_with_5 1996-03-16
  cmp -s before.zip LOGS/FDLOG03.ZIP || fail "the unreadable archive was changed"
  expect_content LOGS/FDLOG.076 want.log
  expect_content ACTIVITY.LOG want.log
  expect_grep stderr 'PKZIP: cannot read the archive'
  expect_no_work_folder
fi

windows_test "a month archive grows in place: the earlier days' bytes stay as they were, byte for byte"
if with_7zip; then
  archiving_config Y Z M 0
  for day in 14 15; do
    mailer_log "day $day"
    run_exe "1996-03-$day"
    expect_done
  done
  cp LOGS/FDLOG03.ZIP before.zip
  entries_end=$(python3 -c 'import sys, zipfile; print(zipfile.ZipFile(sys.argv[1]).start_dir)' before.zip)
  mailer_log 'day 16'
  run_exe 1996-03-16
  expect_done
  cmp -s -n "$entries_end" before.zip LOGS/FDLOG03.ZIP || fail "the earlier entries were written again"
  expect_entries LOGS/FDLOG03.ZIP FDLOG.074 FDLOG.075 FDLOG.076
  expect_content <(zip_entry LOGS/FDLOG03.ZIP FDLOG.076) want.log
  expect_no_work_folder
fi

# kormel_copy: kormel.exe with its libexec folder, copied to ./app, where a
# case may put 7-Zip beside it; KORMEL runs that copy.
kormel_copy() {
  mkdir -p app
  cp "$KORMEL" app/
  cp -r "$(dirname "$KORMEL")/libexec" app/
  KORMEL=$CASE_DIR/app/$(basename "$KORMEL")
}
BUILT_KORMEL=$KORMEL

windows_test "7-Zip beside kormel.exe, or in its libexec folder, is found with nothing on the Path"
for place in . libexec; do
  [ "$SEVEN_ZIP_FOUND" = 1 ] || { SKIP "no 7za.exe in $SEVEN_ZIP_DIR"; break; }
  rm -rf ./* && PATH_DIRS=()
  kormel_copy
  cp "$SEVEN_ZIP_DIR/7za.exe" "app/$place/"
  archiving_config Y Z M 0
  mailer_log "7-Zip in $place"
  run_exe 1996-03-16
  expect_done
  expect_content <(zip_entry LOGS/FDLOG03.ZIP FDLOG.076) want.log
  KORMEL=$BUILT_KORMEL
done
KORMEL=$BUILT_KORMEL

# The prefix's own Program Files folder and registry, put back after the case.
PROGRAM_FILES_7ZIP="$WINEPREFIX/drive_c/Program Files/7-Zip"
forget_installed_7zip() {
  rm -rf "$PROGRAM_FILES_7ZIP"
  wine reg delete 'HKLM\SOFTWARE\7-Zip' /f >/dev/null 2>&1 </dev/null
}

windows_test "7-Zip in %ProgramFiles%\\7-Zip, or where its installer's registry value says, is found"
for where in program-files Path64 Path; do
  [ "$SEVEN_ZIP_FOUND" = 1 ] || { SKIP "no 7za.exe in $SEVEN_ZIP_DIR"; break; }
  rm -rf ./* && PATH_DIRS=()
  forget_installed_7zip
  if [ "$where" = program-files ]; then
    mkdir -p "$PROGRAM_FILES_7ZIP" && cp "$SEVEN_ZIP_DIR/7za.exe" "$PROGRAM_FILES_7ZIP/"
  else
    mkdir -p "Seven Zip" && cp "$SEVEN_ZIP_DIR/7za.exe" "Seven Zip/"
    wine reg add 'HKLM\SOFTWARE\7-Zip' /v "$where" /t REG_SZ /d "$(windows_name 'Seven Zip')" /f \
      >/dev/null 2>&1 </dev/null || fail "wine reg add failed"
  fi
  archiving_config Y Z M 0
  mailer_log "7-Zip by $where"
  run_exe 1996-03-16
  expect_done
  expect_content <(zip_entry LOGS/FDLOG03.ZIP FDLOG.076) want.log
  forget_installed_7zip
done

windows_test "without 7-Zip PKZIP.EXE says so in one line naming the places it looked in: 5, the day copy kept"
forget_installed_7zip
archiving_config Y Z M 0
mailer_log 'kept line'
run_exe 1996-03-16
expect_failed_with_5 1996-03-16
expect_content LOGS/FDLOG.076 want.log
expect_missing LOGS/FDLOG03.ZIP
line=$(grep '^PKZIP: 7-Zip (7z.exe or 7za.exe) is not installed' stderr)
[ "$(printf '%s\n' "$line" | grep -c .)" = 1 ] || fail "stderr: $(head -c 400 stderr)"
kormel_folder=$(windows_name "$(dirname "$KORMEL")")
for place in 'C:\windows\system32' "$kormel_folder," "$kormel_folder\libexec," \
  'C:\Program Files/7-Zip' 'C:\Program Files (x86)/7-Zip' 'HKLM\SOFTWARE\7-Zip'; do
  [[ $line == *"$place"* ]] || fail "the line does not name $place: $line"
done

# ARJ.EXE runs the sysop's ARJ, and there is none here; 7za.exe reads no
# LZH, so what LHA.EXE wrote cannot pass the independent reader and
# nothing of it stands.
windows_test "kormel's own ARJ.EXE with no ARJ of the sysop's, and LHA.EXE with a 7-Zip that reads no LZH: 5 in one line"
while read -r kind name reason; do
  rm -rf ./* && PATH_DIRS=()
  with_7zip || break
  archiving_config Y "$kind" M 0
  mailer_log 'kept line'
  run_exe 1996-03-16
  expect_failed_with_5 1996-03-16
  expect_content LOGS/FDLOG.076 want.log
  expect_missing LOGS/FDLOG03.LZH
  expect_missing LOGS/FDLOG03.ARJ
  [ "$(grep -c "^$name: $reason" stderr)" = 1 ] || fail "$name: stderr: $(head -c 400 stderr)"
done <<'CASES'
A ARJ cannot write an ARJ archive
L LHA cannot add FDLOG.076 to .*: 7-Zip does not read it
CASES

# kormel's command line for an archiver, as cmd.exe hands it on: the
# archive and the day copy by their full names, each in double quotes.
windows_test "LZH and ARJ: the sysop's LHA and ARJ earlier on the Path get the command; an exit code but 0 is 5"
while read -r kind period standin archive; do
  rm -rf ./* && PATH_DIRS=()
  recording_standin "$standin" 2
  archiving_config Y "$kind" "$period" 0
  mailer_log 'a line'
  run_exe 1996-03-16
  logs=$(windows_name LOGS)
  expect_content "calls.$standin" < <(crlf "A \"$logs\\$archive\" \"$logs\\FDLOG.076\"")
  expect_done
  expect_missing LOGS/FDLOG.076
  expect_missing ACTIVITY.LOG
  # The same once more, with the archiver failing.
  mailer_log 'a line'
  echo 3 >"exit.$standin"
  rm -f "calls.$standin"
  run_exe 1996-03-16
  expect_failed_with_5 1996-03-16
  expect_content LOGS/FDLOG.076 want.log
  expect_exists ACTIVITY.LOG
done <<'CASES'
L M LHA FDLOG03.LZH
A D ARJ FDLOG076.ARJ
CASES

windows_test "a PKZIP earlier on the Path wins over kormel's PKZIP.EXE"
recording_standin PKZIP 1
archiving_config Y Z M 0
mailer_log 'a line'
run_exe 1996-03-16
logs=$(windows_name LOGS)
expect_content calls.PKZIP < <(crlf "\"$logs\\FDLOG03.ZIP\" \"$logs\\FDLOG.076\"")
expect_done

windows_test "month.bat runs on the maintenance day through cmd.exe, in the node's folder; 31 is the last day of April too"
while read -r day date runs; do
  rm -rf ./* && PATH_DIRS=()
  archiving_config N N N "$day"
  mailer_log 'a line'
  printf '@echo off\r\necho %%CD%%>month.ran\r\n' >month.bat
  run_exe "$date"
  expect_status_zero
  expect_grep screen 'Done!'
  if [ "$runs" = yes ]; then
    expect_content month.ran < <(crlf "$(windows_name .)")
  else
    expect_missing month.ran
  fi
done <<'CASES'
16 1996-03-16 yes
31 1996-03-31 yes
31 1996-04-30 yes
31 1996-04-29 no
0 1996-03-16 no
CASES

summary
