# Ctrl-Z stops the program and gives the terminal back to the shell; a window
# resized while the program is stopped is drawn right when `fg` continues it
# (the size message, or the screen at the top left), and again after the next
# resize; then the dialogue goes on.
# Arguments: the errscope binary, the source directory.
set -u
binary=$(realpath "$1")
source_dir=$(realpath "$2")
source "$(dirname "$0")/lib.sh"
tt_require_tmux

# Polls until the shell has the terminal back, as it expects it.
wait_for_shell() {
  local deadline=$((SECONDS + 10))
  until tt_check_restored 2>/dev/null; do
    ((SECONDS <= deadline)) || { tt_check_restored; tt_fail "$1"; }
    sleep 0.05
  done
}

# An interactive shell with job control, without line editing (which would
# take the terminal out of canonical mode at its prompt).
TT_WORKDIR=$source_dir/examples tt_start env PS1='shell> ' bash --norc --noprofile --noediting -i
tt_wait_for "shell>"
tt_type "$(printf '%q' "$binary")"
tt_send_keys Enter
tt_wait_for "Input drive & filename"
tt_type "tre"
tt_wait_for "filename): tre"
before=$(tt_capture)

for size in 60x20 100x30; do
  tt_send_keys C-z
  wait_for_shell "the terminal is not the shell's after Ctrl-Z"
  tt_tmux resize-window -t "$TT_SESSION" -x "${size%x*}" -y "${size#*x}"
  tt_type "fg"
  tt_send_keys Enter
  if [[ $size == 60x20 ]]; then
    tt_wait_for "needs a terminal of at least 80 columns by 25 rows"
  else
    tt_wait_for_pane "$before$(printf '\n%.0s' {1..5})" "the screen in a $size window after fg"
  fi
  tt_tmux resize-window -t "$TT_SESSION" -x 80 -y 25
  tt_wait_for_pane "$before" "the screen after fg in a $size window and a resize to 80x25"
  echo "ok: stopped, resized to $size, continued, resized back"
done

tt_type "es.dat"
tt_send_keys Enter
tt_wait_for "Number of fields in file"
tt_send_keys C-c
wait_for_shell "terminal not restored after Ctrl-C"
tt_type 'echo "ended with $?"'
tt_send_keys Enter
tt_wait_for "ended with 130"
echo "ok: the dialogue goes on after stops and resizes"
