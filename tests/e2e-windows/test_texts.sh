# What a Windows sysop reads, README.TXT and KORMEL.TXT as the build renders
# them from README.md and doc/kormel.1: Windows' words, none of Linux's, CR
# LF line ends for Notepad, and no marker of the rendering left over.
source "$(dirname "$0")/lib.sh"
TEXTS=$(dirname "$KORMEL")/texts

# Words that only the Linux texts may hold, as whole words.
LINUX_WORDS=(cron crontab systemd systemctl shell terminal apt-get sudo Debian jlha SIGINT
  unix2dos chmod bash)
# Paths, commands and claims that are false on Windows.
LINUX_PHRASES=(/bin/sh /usr/ /srv/ /tmp/ /etc/ '$COMSPEC' 'sed -i' 'man kormel' '~/.wine'
  'root of the file system' 'any other drive letter' 'drive letter other than' 'drive letter but C'
  'no write permission bit' 'execute bit')

windows_test "README.TXT and KORMEL.TXT hold none of the Linux texts' words"
for text in README.TXT KORMEL.TXT; do
  if [ ! -s "$TEXTS/$text" ]; then fail "the build made no $TEXTS/$text"; continue; fi
  for word in "${LINUX_WORDS[@]}"; do
    ! grep -qiw -- "$word" "$TEXTS/$text" || fail "$text: '$word': $(grep -iwm2 -- "$word" "$TEXTS/$text")"
  done
  for phrase in "${LINUX_PHRASES[@]}"; do
    ! grep -qiF -- "$phrase" "$TEXTS/$text" || fail "$text: '$phrase': $(grep -iFm2 -- "$phrase" "$TEXTS/$text")"
  done
  ! grep -q '<!--' "$TEXTS/$text" || fail "$text holds a marker: $(grep -m1 '<!--' "$TEXTS/$text")"
  [ "$(grep -c $'\r$' "$TEXTS/$text")" = "$(wc -l <"$TEXTS/$text")" ] || fail "$text has lines without CR LF"
done

windows_test "they speak of what a Windows sysop meets: the Task Scheduler, cmd.exe, 7-Zip, ARJ32, the packages"
for phrase in 'Task Scheduler' cmd.exe 7-Zip ARJ32 'mapped drive' 'Hit any key to return to system' \
  'has the read-only attribute' 'KORMEL.CMD'; do
  grep -qF -- "$phrase" "$TEXTS/KORMEL.TXT" || fail "KORMEL.TXT does not speak of '$phrase'"
done
for phrase in 'Task Scheduler' cmd.exe 7-Zip ARJ32 'mapped drive' 'kormel-2.30-win64.msi' \
  'kormel-2.30-win64\' '%ProgramFiles%\kormel' 'schtasks /Create /XML' 'KORMEL.CMD'; do
  grep -qF -- "$phrase" "$TEXTS/README.TXT" || fail "README.TXT does not speak of '$phrase'"
done

summary
