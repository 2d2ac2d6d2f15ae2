#!/usr/bin/perl
# What the pass over a mailer log must give, worked out byte by byte with
# nothing shared with kormel's block reader: the suites hold kormel's files
# against it wherever no hand-written table would do (noise, NUL runs, large
# logs, a log of every kind of line). The suites' one reading of the rules.
#
#   split_model.pl LOG OUTDIR FATAL HISTORY DATE_TEXT
#
# writes OUTDIR/FDLOG, OUTDIR/FDTRANS and OUTDIR/FDFATAL (this run's part:
# the header and the "!" lines). FATAL and HISTORY are Y or N. Prints 5 and
# stops where a line reaches 32,767 bytes, leaving what was written before.
use strict;
use warnings;

my ($log, $out, $fatal, $history, $date) = @ARGV;
open(my $in, '<:raw', $log) or die "$log: $!";
my $data = do { local $/; <$in> } // '';
close $in;
my $mark = index($data, "\x1a");
$data = substr($data, 0, $mark) if $mark >= 0;

open(my $copy, '>:raw', "$out/FDLOG") or die;
open(my $trans, '>:raw', "$out/FDTRANS") or die;
open(my $errors, '>:raw', "$out/FDFATAL") or die;
print $errors "-- $date\r\n" if $fatal eq 'Y';

my ($pos, $end) = (0, length $data);
my ($current, $previous) = ('', '');
while ($pos < $end) {
  $previous = $current;
  $current = '';
  my $afterLineFeed = 0;    # the byte just taken was an LF inside the line
  while ($pos < $end) {
    my $c = substr($data, $pos++, 1);
    if ($c eq "\r" && !$afterLineFeed) {
      $pos++ if $pos < $end && substr($data, $pos, 1) eq "\n";
      last;
    }
    $afterLineFeed = $c eq "\n";
    next if $c eq "\0";
    $current .= $c;
    if (length $current > 32766) { print "5\n"; exit 0; }
  }
  my $first = substr($current, 0, 1);
  if ($first eq '!') {
    print $errors "$current\r\n" if $fatal eq 'Y';
  } elsif ($history eq 'Y') {
    if ($first eq '*' || $first eq '%') {
      print $trans "$current\r\n";
    } elsif ($first eq '~' && substr($previous, 0, 1) eq '+') {
      print $trans " \r\n$previous\r\n";
    } elsif ($first eq '$') {
      print $trans "$current\r\n \r\n";
    }
  }
  print $copy "$current\r\n";
}
