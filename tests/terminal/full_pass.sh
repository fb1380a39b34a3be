# A whole pass of the built program in a real 80×25 terminal on
# examples/trees.dat: the result screen captured from the terminal must equal
# the golden one, and the terminal is restored when the user declines reuse.
# Arguments: the errscope binary, the source directory.
set -u
binary=$(realpath "$1")
source_dir=$(realpath "$2")
source "$(dirname "$0")/lib.sh"
tt_require_tmux


TT_WORKDIR=$source_dir/examples tt_start "$binary"
tt_answer "Input drive & filename" "trees.dat"
tt_answer "Number of fields in file" "4"
tt_wait_for "Variable name (in order in file); i.e. dbh:"
for name in girth height volume predicted; do  # typed ahead: read in order
  tt_type "$name"
  tt_send_keys Enter
done
tt_answer "used as standard" "3"
tt_answer "being tested" "4"
tt_answer "Enter the reference no. for the probability level you select:" "6"
tt_answer "ENTER THE TWO-SIDED PROBABILITY LEVEL" ""
tt_answer "Probability levels available for tolerance interval" "3"
tt_answer "Enter the proportion desired" "3"
tt_wait_for "WHEN READY TO CONTINUE PRESS [RETURN]"

golden=$source_dir/tests/scenarios/golden/trees_results.txt
if ! diff <(tt_capture) "$golden" >"$TT_DIR/diff"; then
  cat "$TT_DIR/diff" >&2
  tt_fail "result screen differs from $golden"
fi
echo "ok: result screen"

tt_end_after_result_screen
