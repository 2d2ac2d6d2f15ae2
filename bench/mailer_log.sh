# The synthetic mailer log of the benchmarks; sourced, never run.
#
#   make_log MIB FILE    FILE becomes a mailer log of MIB MiB, ending on a whole line
#
# make_log keeps the block it repeats in ./block, in the current directory.

# One block of log text; the log is this block repeated. A fixed seed keeps
# every run of the benchmark on the same bytes. The lines come as a mailer
# writes them: idle scanning between sessions, and sessions of a call ("+"),
# its connect ("~"), files sent ("*") and received ("%"), the cost ("$"),
# now and then an error ("!"), a blank line, and rarely a long line.
make_block() {
  awk -v lines="$1" '
  function node() { return sprintf("2:%d/%d.%d", 200 + int(rand() * 300), int(rand() * 999), int(rand() * 9)) }
  function out(text) { printf "%s\r\n", text; n++ }
  function t() { s += 1 + int(rand() * 20); return sprintf("%02d:%02d:%02d", int(s / 3600) % 24, int(s / 60) % 60, s % 60) }
  BEGIN {
    srand(1996)
    while (n < lines) {
      r = rand()
      if (r < 0.55) {
        for (k = 1 + int(rand() * 4); k > 0; k--) out(sprintf("  %s  Scanning outbound for %s, %d packets waiting", t(), node(), int(rand() * 40)))
      } else if (r < 0.60) {
        out(sprintf("= %s  Event %d started", t(), int(rand() * 20)))
      } else if (r < 0.90) {
        peer = node()
        out(sprintf("+ %s  Calling %s (try %d)", t(), peer, 1 + int(rand() * 5)))
        if (rand() < 0.2) { out(sprintf("! %s  No carrier from %s", t(), peer)); continue }
        out(sprintf("~ %s  Connect %d/ARQ/V42BIS", t(), 2400 * (1 + int(rand() * 12))))
        for (k = int(rand() * 6); k > 0; k--) out(sprintf("* %s  Sent %08X.PKT, %d bytes, %d cps", t(), int(rand() * 2147483647), int(rand() * 200000), 900 + int(rand() * 2500)))
        for (k = int(rand() * 4); k > 0; k--) out(sprintf("%% %s  Received %08X.MO%d, %d bytes", t(), int(rand() * 2147483647), int(rand() * 9), int(rand() * 200000)))
        if (rand() < 0.15) out(sprintf("! %s  Carrier lost during transfer with %s", t(), peer))
        out(sprintf("$ %s  Session with %s cost %d.%02d", t(), peer, int(rand() * 9), int(rand() * 100)))
        out("")
      } else if (r < 0.99) {
        out(sprintf("  %s  Mail for %s: %d netmail, %d echomail, %d files", t(), node(), int(rand() * 9), int(rand() * 900), int(rand() * 30)))
      } else {
        line = sprintf("  %s  Nodelist segment:", t())
        for (k = 20 + int(rand() * 400); k > 0; k--) line = line sprintf(" %d/%d", int(rand() * 999), int(rand() * 999))
        out(line)
      }
    }
  }'
}

make_log() {
  local mib=$1 file=$2
  [ -f block ] || make_block 60000 >block
  local block_size want
  block_size=$(stat -c %s block)
  want=$((mib * 1024 * 1024))
  {
    for ((i = 0; i < want / block_size; i++)); do cat block; done
    # The rest up to the size, ending on a whole line as a mailer log does.
    head -c $((want % block_size)) block | sed '$d'
  } >"$file"
}
