# month.bat for Linux: kormel runs it with /bin/sh in the node's directory on
# the maintenance day (item 8 of the configuration), after the day's archive.
# kormel.err, FDFATAL.ERR and the FDTRANS.nnn files only ever grow or pile
# up; this moves them into a folder of the month under the destination
# directory, where they can be read, packed or deleted at leisure. kormel
# starts them afresh at its next run.
#
# Copy it into the node's directory (as the user the mailer runs as) and set
# logs to item 7 of the configuration.
logs=/srv/fido/logs/
month=$logs$(date +%Y-%m)
mkdir -p "$month" || exit 1
for file in kormel.err "${logs}FDFATAL.ERR" "$logs"FDTRANS.[0-9][0-9][0-9]; do
  if [ -f "$file" ]; then mv "$file" "$month/" || exit 1; fi
done
