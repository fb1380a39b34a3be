# While a long row count runs, the terminal shows its "Opening ... to read
# number of rows..." line, not the screen of the questions before it.
# Arguments: the errscope binary, the source directory.
set -u
binary=$(realpath "$1")
source "$(dirname "$0")/hardening_lib.sh"
tt_require_tmux
hd_make_long_count_file

hd_start_count "$binary"
opening="Opening LONG.DAT to read number of rows..."
# Seen on the pane while the file is still open, before and after the capture.
until hd_file_open && tt_capture | grep -qF -- "$opening" && hd_file_open; do
  hd_file_open || tt_fail "the count ran to its end without showing: $opening"
  sleep 0.05
done
pane=$(tt_capture)
hd_file_open || tt_fail "the count ended while the pane was read"
grep -qF "Rows Read" <<<"$pane" && tt_fail "the count had ended"
grep -qF "Number of fields in file" <<<"$pane" && tt_fail "the questions are still shown during the count"
echo "ok: the count's line is shown while it runs"
tt_end_by_term
