# A terminal curses cannot drive gets the text frames of stream mode after a
# warning on standard error: an unknown type, and one that cannot move the
# cursor to any cell (dumb, or a description without "cup").
# Arguments: the errscope binary, the source directory.
set -u
binary=$(realpath "$1")
source_dir=$(realpath "$2")
source "$(dirname "$0")/lib.sh"
tt_require_tmux

tic -o "$TT_DIR/terminfo" - <<'TERMINFO' || tt_fail "tic could not compile the test terminal"
nocup|terminal without cursor addressing,
	am, cols#80, lines#25,
	bel=^G, clear=\E[H\E[J, cr=\r, cud1=\n, ind=\n,
TERMINFO

warning="errscope: cannot drive this terminal (check TERM); using plain text output"
prompt="Input drive & filename (e.g. a:filename):"
for type in dumb nocup no-such-terminal; do
  TT_WORKDIR=$source_dir/examples tt_start bash -c 'TERMINFO=$1 TERM=$2 exec "$0" 2>"$3"' \
    "$binary" "$TT_DIR/terminfo" "$type" "$TT_DIR/stderr"
  tt_wait_for "$prompt"
  [[ $(cat "$TT_DIR/stderr") == "$warning" ]] ||
    tt_fail "TERM=$type: standard error is \"$(cat "$TT_DIR/stderr")\", not the warning"
  tt_capture | grep -qx "Note:  MAKE CERTAIN THERE ARE NO BLANK LINES AT END OF ASCII FILE!" ||
    tt_fail "TERM=$type: the frame is not plain text rows"
  tt_type "trees.dat"
  tt_send_keys Enter
  tt_wait_for "Number of fields in file"
  tt_capture | grep -qx "$prompt trees.dat" || tt_fail "TERM=$type: the answer is not shown"
  tt_signal TERM
  tt_wait_end
  echo "ok: TERM=$type gets text frames"
done
