# Hostile typing in a real 80×25 terminal during a whole pass on
# examples/trees.dat:
# - Escape, Ctrl-A, Ctrl-G and an escape sequence typed into the file name
#   never reach the terminal raw: the screen is neither cleared nor garbled;
# - Backspace with nothing typed leaves the prompt as it was;
# - answers of 2,000 characters at a numeric prompt (the field count) and at a
#   text prompt (the two-sided level);
# - Backspace back across wrapped rows of a long field name;
# - a window-size change during the field-name dialogue redraws the screen
#   with the names typed so far;
# and the result screen still equals the golden one.
# Arguments: the errscope binary, the source directory.
set -u
binary=$(realpath "$1")
source_dir=$(realpath "$2")
source "$(dirname "$0")/lib.sh"
tt_require_tmux


TT_WORKDIR=$source_dir/examples tt_start "$binary"
prompt="Input drive & filename (e.g. a:filename):"
tt_wait_for "$prompt"
initial=$(tt_capture)

# Control keys and an escape sequence, then a marker: only printable
# characters may appear after the prompt, and every other row stays as it was.
tt_send_keys Escape C-a C-g
tt_type $'\033[2J'
tt_type "Z"
tt_wait_for "Z"
typed=$(tt_capture)
diff <(grep -vF "$prompt" <<<"$initial") <(grep -vF "$prompt" <<<"$typed") >&2 ||
  tt_fail "control keys changed the screen outside the answer"
grep -qxE "Input drive & filename \(e\.g\. a:filename\): [[:print:]]{0,8}Z" <<<"$typed" ||
  tt_fail "control keys left more than printable text in the answer"
# Backspace well past the start of the answer: back to the untouched prompt.
tt_send_keys -N 20 BSpace
tt_wait_for_pane "$initial" "Backspace at the start of the answer changed the screen"
echo "ok: control keys, escape sequence and Backspace at column 1"

tt_type "trees.dat"
tt_send_keys Enter
tt_answer "Number of fields in file" "$(tt_repeat 0 1999)4"
tt_wait_for " 31  Rows Read"
echo "ok: 2,000-character numeric answer"

tt_answer "Variable name (in order in file); i.e. dbh:" "girth"
tt_wait_for "dbh: girth"
tt_type "heig"
tt_wait_for "dbh: heig"
before=$(tt_capture)
tt_tmux resize-window -t "$TT_SESSION" -x 60 -y 20
tt_wait_for "needs a terminal of at least 80 columns by 25 rows"
tt_tmux resize-window -t "$TT_SESSION" -x 80 -y 25
tt_wait_for_pane "$before" "the screen after the window-size change differs from before it"
tt_type "ht"
tt_wait_for "dbh: height"
tt_send_keys Enter
echo "ok: window-size change during the field names"

tt_answer "dbh:" "volume"
tt_wait_for "dbh: volume"
tt_type "$(tt_repeat p 2000)"
tt_wait_for "$(tt_repeat p 80)"
tt_send_keys -N 1999 BSpace
tt_type "redicted"
tt_send_keys Enter
tt_wait_for "Variable No."
tt_capture | grep -qx "   4          predicted" || tt_fail "Backspace across wrapped rows left the wrong name"
echo "ok: Backspace across wrapped rows"

tt_answer "used as standard" "3"
tt_answer "being tested" "4"
tt_answer "Enter the reference no. for the probability level you select:" "6"
tt_answer "ENTER THE TWO-SIDED PROBABILITY LEVEL" "$(tt_repeat ' ' 1997).05"
tt_answer "Probability levels available for tolerance interval" "3"
tt_answer "Enter the proportion desired" "3"
tt_wait_for "WHEN READY TO CONTINUE PRESS [RETURN]" 20
golden=$source_dir/tests/scenarios/golden/trees_results.txt
diff <(tt_capture) "$golden" >&2 || tt_fail "result screen differs from $golden"
echo "ok: 2,000-character text answer; result screen"

tt_end_after_result_screen
