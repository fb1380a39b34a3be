# The terminal is restored when the program is ended by a signal: SIGINT
# (sent, and typed as Ctrl-C), SIGTERM and SIGHUP; the exit status tells the
# signal.  A window-size change while a question waits redraws the screen.
# Arguments: the errscope binary, the source directory.
set -u
binary=$(realpath "$1")
source "$(dirname "$0")/lib.sh"
tt_require_tmux

Banner="ERRSCOPE program to test accuracy"
Prompt="Input drive & filename"

start_at_prompt() {
  TT_WORKDIR=$TT_DIR tt_start "$binary"
  tt_wait_for "$Banner"
  tt_wait_for "$Prompt"
  tt_check_taken_over || tt_fail "the program did not take the terminal over"
}

for signal in INT:2 TERM:15 HUP:1; do
  name=${signal%:*} number=${signal#*:}
  start_at_prompt
  tt_type "half typed"
  tt_wait_for "half typed"
  tt_signal "$name"
  tt_wait_end
  [[ $TT_STATUS == $((128 + number)) ]] ||
    tt_fail "exit status $TT_STATUS after SIG$name, expected $((128 + number))"
  tt_check_restored || tt_fail "terminal not restored after SIG$name"
  tt_wait_for "wrapper: program ended"
  echo "ok: SIG$name"
done

# Ctrl-C typed at the keyboard reaches the program as SIGINT.
start_at_prompt
tt_send_keys C-c
tt_wait_end
[[ $TT_STATUS == 130 ]] || tt_fail "exit status $TT_STATUS after Ctrl-C, expected 130"
tt_check_restored || tt_fail "terminal not restored after Ctrl-C"
echo "ok: Ctrl-C"

# Too small a window shows a message instead of the screen; enlarging it
# again brings the screen back, with what was typed so far.
start_at_prompt
tt_type "abc"
tt_wait_for "filename): abc"
tt_tmux resize-window -t "$TT_SESSION" -x 60 -y 20
tt_wait_for "needs a terminal of at least 80 columns by 25 rows"
tt_capture | grep -qF "$Banner" && tt_fail "the screen is drawn in a 60x20 window"
tt_tmux resize-window -t "$TT_SESSION" -x 80 -y 25
tt_wait_for "$Banner"
tt_capture | grep -qF "needs a terminal" && tt_fail "size message left behind"
tt_type "g"
tt_wait_for "filename): abcg"
tt_signal TERM
tt_wait_end
tt_check_restored || tt_fail "terminal not restored after resizing"
echo "ok: window-size change"
