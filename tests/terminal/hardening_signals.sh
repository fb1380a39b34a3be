# SIGINT, SIGTERM and SIGHUP arriving in the middle of a long row count
# restore the terminal, and the exit status tells the signal.  The data file is
# ten million rows followed by a 2 GiB hole (NUL bytes, which the reader skips
# and which take no disk space), so the count runs for seconds.
# Arguments: the errscope binary, the source directory.
set -u
binary=$(realpath "$1")
source "$(dirname "$0")/hardening_lib.sh"
tt_require_tmux
hd_make_long_count_file

for signal in INT:2 TERM:15 HUP:1; do
  name=${signal%:*} number=${signal#*:}
  hd_start_count "$binary"
  tt_signal "$name"
  tt_wait_end
  [[ $TT_STATUS == $((128 + number)) ]] ||
    tt_fail "exit status $TT_STATUS after SIG$name during the count, expected $((128 + number))"
  tt_check_restored || tt_fail "terminal not restored after SIG$name during the count"
  tt_wait_for "wrapper: program ended"
  echo "ok: SIG$name during the row count"
done
