# Harness for real-terminal tests: a program runs in a detached tmux session
# of 80×25 on a private server socket, so parallel or leftover test runs never
# meet.  Source this file from a test script.
#
# The program runs inside a wrapper shell, so that once it has ended (or was
# killed) the pane stays open and its terminal state can be checked: the tty
# modes (read from outside with stty -F on the pane's tty) and tmux's own view
# of the pane (alternate screen, cursor visibility, keypad mode).
#
# Executed directly (not sourced), the file tests itself: a program that
# leaves the terminal broken must be caught, a well-behaved one must pass.

TT_SOCKET="errscope-test-$$-${RANDOM}"
TT_DIR=$(mktemp -d "${TMPDIR:-/tmp}/errscope-tt.XXXXXX")
TT_SESSION=tt
trap tt_cleanup EXIT

tt_require_tmux() {
  if ! command -v tmux >/dev/null 2>&1; then
    echo "SKIP: tmux not installed"
    exit 0
  fi
}

tt_tmux() { tmux -u -L "$TT_SOCKET" -f /dev/null "$@"; }

tt_cleanup() {
  tt_tmux kill-server >/dev/null 2>&1
  rm -rf "$TT_DIR"
}

# The pane's text, 25 lines.
tt_capture() { tt_tmux capture-pane -p -t "$TT_SESSION"; }

# Prints a message and the pane, then ends the test as failed.
tt_fail() {
  echo "FAIL: $*" >&2
  echo "---- pane ----" >&2
  tt_capture >&2 2>/dev/null
  echo "--------------" >&2
  exit 1
}

# tt_start PROGRAM [ARG...]: a fresh session running PROGRAM in the wrapper,
# in directory ${TT_WORKDIR:-.}, with a UTF-8 character type unless one is set.
tt_start() {
  tt_tmux kill-server >/dev/null 2>&1
  rm -f "$TT_DIR/pid" "$TT_DIR/status"
  local command
  command=$(printf '%q ' "$@")
  cat >"$TT_DIR/run.sh" <<EOF
trap : INT
cd $(printf '%q' "${TT_WORKDIR:-$PWD}") || exit 1
export LC_CTYPE=\${LC_CTYPE:-C.UTF-8}
echo "wrapper: starting"
bash -c 'echo \$\$ >"\$0"; exec "\$@"' $(printf '%q' "$TT_DIR/pid") $command
echo \$? >$(printf '%q' "$TT_DIR/status.tmp")
mv $(printf '%q' "$TT_DIR/status.tmp") $(printf '%q' "$TT_DIR/status")
echo "wrapper: program ended"
exec sleep 3600
EOF
  tt_tmux new-session -d -s "$TT_SESSION" -x 80 -y 25 "bash $(printf '%q' "$TT_DIR/run.sh")" ||
    tt_fail "tmux could not start a session"
  tt_bells_reset
  tt_tmux set-hook -g alert-bell "run-shell 'echo bell >>$(printf '%q' "$TT_DIR/bells")'"
  local size
  size=$(tt_pane_format '#{pane_width}x#{pane_height}')
  [[ $size == 80x25 ]] || tt_fail "pane is $size, not 80x25"
}

# tt_wait_for TEXT [SECONDS]: polls the pane until it shows TEXT.
tt_wait_for() {
  local text=$1 seconds=${2:-10}
  local deadline=$((SECONDS + seconds))
  while ((SECONDS <= deadline)); do
    tt_capture 2>/dev/null | grep -qF -- "$text" && return 0
    sleep 0.05
  done
  tt_fail "timed out waiting for: $text"
}

# tt_row N: row N of the pane (trailing blanks trimmed).
tt_row() { tt_capture | sed -n "${1}p"; }

# tt_wait_for_row N TEXT [WHAT]: polls until row N is exactly TEXT.
tt_wait_for_row() {
  local deadline=$((SECONDS + 10))
  until [[ $(tt_row "$1") == "$2" ]]; do
    ((SECONDS <= deadline)) || tt_fail "${3:-row $1} is \"$(tt_row "$1")\", expected \"$2\""
    sleep 0.05
  done
}

# Bells rung in the pane: tmux's alert-bell hook appends a line to a file.
# Bells close together may make a single alert, so tests ask only whether
# there was one since tt_bells_reset.
tt_bells_reset() { : >"$TT_DIR/bells"; }
# tt_wait_bell WHAT: fails unless a bell comes within a few seconds.
tt_wait_bell() {
  local deadline=$((SECONDS + 5))
  until [[ -s $TT_DIR/bells ]]; do
    ((SECONDS <= deadline)) || tt_fail "no bell $1"
    sleep 0.05
  done
}
# tt_no_bell WHAT: fails if a bell came (after a moment for it to arrive).
tt_no_bell() {
  sleep 0.3
  [[ -s $TT_DIR/bells ]] && tt_fail "a bell $1"
  return 0
}

# tt_send_keys KEY...: tmux key names (Enter, C-c, F1, Up …) or words.
tt_send_keys() { tt_tmux send-keys -t "$TT_SESSION" "$@"; }
# tt_type TEXT: types TEXT literally.
tt_type() { tt_tmux send-keys -t "$TT_SESSION" -l -- "$1"; }

# tt_answer PROMPT TEXT: waits for PROMPT, then types TEXT (if any) and Enter.
tt_answer() {
  tt_wait_for "$1"
  [[ -n $2 ]] && tt_type "$2"
  tt_send_keys Enter
}

# tt_end_after_result_screen: at the continue prompt, presses Enter, declines
# to reuse the file, and checks the exit status 0 and the restored terminal.
tt_end_after_result_screen() {
  tt_send_keys Enter
  tt_answer "DO YOU WANT TO USE THIS DATAFILE AGAIN?" "n"
  tt_wait_end
  [[ $TT_STATUS == 0 ]] || tt_fail "exit status $TT_STATUS, expected 0"
  tt_check_restored || tt_fail "terminal not restored after the program ended"
  echo "ok: ended with status 0, terminal restored"
}

tt_pane_format() { tt_tmux display-message -p -t "$TT_SESSION" "$1"; }

# tt_repeat CHAR COUNT: COUNT copies of CHAR.
tt_repeat() { printf "%${2}s" "" | tr ' ' "$1"; }

# tt_wait_for_pane TEXT MESSAGE: waits until the pane is exactly TEXT (the
# keys sent so far have been handled, the redraw has happened); else fails
# with MESSAGE and the difference.
tt_wait_for_pane() {
  local deadline=$((SECONDS + 10))
  until [[ $(tt_capture) == "$1" ]]; do
    ((SECONDS <= deadline)) || { diff <(echo "$1") <(tt_capture) >&2; tt_fail "$2"; }
    sleep 0.05
  done
}

# tt_end_by_term [WHAT]: ends the program with SIGTERM and checks the
# terminal is restored (WHAT names the case in the failure).
tt_end_by_term() {
  tt_signal TERM
  tt_wait_end
  tt_check_restored || tt_fail "${1:+$1: }terminal not restored"
}

# tt_signal SIGNAL: sends SIGNAL to the program (the process the wrapper
# started, not the wrapper).
tt_signal() {
  local deadline=$((SECONDS + 10))
  until [[ -s $TT_DIR/pid ]]; do
    ((SECONDS <= deadline)) || tt_fail "program did not start"
    sleep 0.05
  done
  kill -s "$1" "$(cat "$TT_DIR/pid")" || tt_fail "could not send $1"
}

# tt_wait_end [SECONDS]: waits until the program has ended and sets
# TT_STATUS to its exit status (128 + n after signal n).
tt_wait_end() {
  local deadline=$((SECONDS + ${1:-10}))
  until [[ -f $TT_DIR/status ]]; do
    ((SECONDS <= deadline)) || tt_fail "program did not end"
    sleep 0.05
  done
  TT_STATUS=$(cat "$TT_DIR/status")
}

# Local modes of the pane's terminal, one per line ("echo" or "-echo" …).
tt_tty_modes() {
  stty -a -F "$(tt_pane_format '#{pane_tty}')" | tr ' ;' '\n\n'
}

tt_has_mode() { tt_tty_modes | grep -qx -- "$1"; }

# Succeeds when the program has taken the terminal over: no echo, no
# canonical line input, alternate screen on.
tt_check_taken_over() {
  local problems=()
  tt_has_mode -echo || problems+=("echo still on")
  tt_has_mode -icanon || problems+=("icanon still on")
  [[ $(tt_pane_format '#{alternate_on}') == 1 ]] || problems+=("not on the alternate screen")
  ((${#problems[@]} == 0)) && return 0
  (IFS=,; echo "terminal not taken over: ${problems[*]}" >&2)
  return 1
}

# Succeeds when the terminal is as a shell expects it after the program:
# echo and icanon on, normal screen, cursor visible, keypad in normal mode.
tt_check_restored() {
  local problems=()
  tt_has_mode echo || problems+=("echo is off")
  tt_has_mode icanon || problems+=("icanon is off")
  [[ $(tt_pane_format '#{alternate_on}') == 0 ]] || problems+=("still on the alternate screen")
  [[ $(tt_pane_format '#{cursor_flag}') == 1 ]] || problems+=("cursor hidden")
  [[ $(tt_pane_format '#{keypad_cursor_flag}') == 0 ]] || problems+=("cursor keys left in application mode")
  ((${#problems[@]} == 0)) && return 0
  (IFS=,; echo "terminal not restored: ${problems[*]}" >&2)
  return 1
}

if [[ ${BASH_SOURCE[0]} == "$0" ]]; then
  tt_require_tmux
  # A program that breaks the terminal and dies must be caught …
  tt_start bash -c 'stty -echo -icanon; printf "\033[?1049h\033[?25l\033[?1h"; echo BROKEN; exec sleep 30'
  tt_wait_for BROKEN
  tt_check_taken_over || tt_fail "harness does not see a program take the terminal over"
  tt_signal TERM
  tt_wait_end
  [[ $TT_STATUS == 143 ]] || tt_fail "exit status $TT_STATUS after SIGTERM, expected 143"
  tt_check_restored 2>/dev/null && tt_fail "harness passes a terminal left broken"
  # … and one that leaves it as it found it must pass.
  tt_start bash -c 'echo READY; read -r answer; echo "got $answer"'
  tt_wait_for READY
  tt_type "yes"
  tt_send_keys Enter
  tt_wait_for "got yes"
  tt_wait_end
  [[ $TT_STATUS == 0 ]] || tt_fail "exit status $TT_STATUS, expected 0"
  tt_check_restored || tt_fail "harness fails an intact terminal"
  echo "PASS: harness self-test"
fi
