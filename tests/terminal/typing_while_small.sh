# Keys typed while the window is smaller than 80×25 are kept in order and
# take effect once it is large enough again: an answer begun before the
# window shrank is finished whole, and the answers typed after it land at
# their own prompts.  Meanwhile the window shows only the size message.  A
# whole pass on examples/trees.dat typed this way in three stretches shows
# the golden screens and ends with status 0.
# Arguments: the errscope binary, the source directory.
set -u
binary=$(realpath "$1")
source_dir=$(realpath "$2")
source "$(dirname "$0")/lib.sh"
tt_require_tmux

golden_dir=$source_dir/tests/scenarios/golden
SizeMessage="needs a terminal of at least 80 columns by 25 rows"

shrink() {
  tt_tmux resize-window -t "$TT_SESSION" -x 60 -y 20
  tt_wait_for "$SizeMessage"
}

enlarge() {
  tt_tmux resize-window -t "$TT_SESSION" -x 80 -y 25
}

# type_answers ANSWER...: each answer typed, then Enter.
type_answers() {
  local answer
  for answer in "$@"; do
    [[ -n $answer ]] && tt_type "$answer"
    tt_send_keys Enter
  done
}

# While small, nothing but the size message is shown, however much is typed.
still_only_the_message() {
  sleep 0.5
  tt_capture | grep -qF "$SizeMessage" || tt_fail "the size message went away in the small window ($1)"
  tt_capture | grep -qF "$1" && tt_fail "typing drew the screen in the small window ($1)"
  return 0
}

TT_WORKDIR=$source_dir/examples tt_start "$binary"
tt_wait_for "Input drive & filename"
tt_type "tre"
tt_wait_for "filename): tre"

# The rest of the file name and the answers up to the standard field.
shrink
type_answers "es.dat" 4 girth height volume predicted 3
still_only_the_message "girth"
enlarge
tt_wait_for_pane "$(cat "$golden_dir/field_selection.txt")" \
  "the field selection after typing in a small window differs from $golden_dir/field_selection.txt"
echo "ok: an answer begun before the window shrank is taken whole, the next ones in order"

# The remaining answers, typed ahead in a small window at a question.
shrink
type_answers 4 6 "" 3 3
still_only_the_message "Reference no"
enlarge
tt_wait_for "WHEN READY TO CONTINUE PRESS [RETURN]" 20
diff <(tt_capture) "$golden_dir/trees_results.txt" >&2 || tt_fail "result screen differs from $golden_dir/trees_results.txt"
echo "ok: answers typed in a small window give the golden result screen"

# The continue prompt and the reuse question, answered in a small window:
# the program ends only once the window is large enough again.
shrink
type_answers "" n
still_only_the_message "USE THIS DATAFILE AGAIN"
[[ -f $TT_DIR/status ]] && tt_fail "the program ended on answers typed in a small window before it was enlarged"
enlarge
tt_wait_end
[[ $TT_STATUS == 0 ]] || tt_fail "exit status $TT_STATUS, expected 0"
tt_check_restored || tt_fail "terminal not restored after the program ended"
echo "ok: the last answers typed in a small window end the program once it is enlarged"
