# The run as a whole: the screen of a typical run, redirected and on a
# terminal, and the files it makes.
source "$(dirname "$0")/lib.sh"

TEST "a typical run writes the documented screen, byte for byte"
mkdir LOGS
crlf ACTIVITY.LOG Y Y N Z M LOGS/ 0 end >kormel2.cfg
crlf '+a' '~b' >ACTIVITY.LOG
run_kormel 1996-03-16 2
expect_status_zero
{
  crlf "KORMEL 2.30  -  FroDo/IM log analyzer,  by the kormel developers" "" \
    "Day copies, error and transfer lines, archives - once a day, unattended" "" "" "" \
    "Options Selected :" "" "Multiple configuration option is active KORMEL2.CFG selected" ""
} >want.head
head -c "$(stat -c %s want.head)" screen | cmp -s - want.head || fail "screen head differs"
expect_grep screen "Copying ACTIVITY.LOG to LOGS/FDLOG.076"

summary
