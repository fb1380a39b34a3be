# A paste of 100 KB into an answer costs the program well under a second of
# CPU time: a key redraws only the cells it changed, and keys typed ahead are
# drawn together (at most about 60 times a second, completely before the
# program waits for the next key).  The pane then shows the tail of the
# answer exactly, scrolled as the echo of any print.  The bound is generous
# (2 s) for busy and instrumented builds; redrawing the whole screen for
# each key cost about 8 s.
# Arguments: the errscope binary, the source directory.
set -u
binary=$(realpath "$1")
source "$(dirname "$0")/lib.sh"
tt_require_tmux

MaxCpuSeconds=2
Answer=$(for ((i = 0; i < 10000; ++i)); do printf 0123456789; done)END
printf '%s' "$Answer" >"$TT_DIR/paste"

TT_WORKDIR=$TT_DIR tt_start "$binary"
tt_wait_for "Input drive & filename"
pid=$(cat "$TT_DIR/pid")

# The pane expected after the paste: the screen so far up to the cursor, then
# the answer, wrapped at 80 columns; rows 1-24 scroll, row 25 stays empty.
col=$(tt_pane_format '#{cursor_x}') row=$(tt_pane_format '#{cursor_y}')
expected=$(
  {
    tt_capture | head -n "$row" | while IFS= read -r line; do printf '%-80s' "$line"; done
    printf '%-*s' "$col" "$(tt_row $((row + 1)))"
    printf '%s' "$Answer"
  } | fold -w 80 | tail -n 24 | sed 's/ *$//'
  echo
)

# CPU time of the program (user + system), in clock ticks.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
written_bytes() { awk '/^wchar:/ { print $2 }' "/proc/$pid/io"; }
ticks_before=$(cpu_ticks) bytes_before=$(written_bytes)

tt_tmux load-buffer "$TT_DIR/paste"
tt_tmux paste-buffer -t "$TT_SESSION"
deadline=$((SECONDS + 60))
until [[ $(tt_capture) == "$expected" ]]; do
  ((SECONDS <= deadline)) || { diff <(echo "$expected") <(tt_capture) >&2; tt_fail "the pane after the paste"; }
  sleep 0.1
done

ticks=$(($(cpu_ticks) - ticks_before)) bytes=$(($(written_bytes) - bytes_before))
seconds=$(awk -v t="$ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t / hz }')
echo "paste of ${#Answer} bytes: $seconds s of CPU, $bytes bytes written to the terminal"
awk -v s="$seconds" -v max="$MaxCpuSeconds" 'BEGIN { exit !(s <= max) }' ||
  tt_fail "the paste cost $seconds s of CPU, more than $MaxCpuSeconds s"
echo "ok: the paste costs at most $MaxCpuSeconds s of CPU and shows the answer's tail"
tt_end_by_term
