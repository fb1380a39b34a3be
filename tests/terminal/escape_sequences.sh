# With a terminal type that does not match the emulator (tmux sends its own
# key sequences), cursor, editing and function keys arrive as escape
# sequences curses does not know.  Each is one key: ignored inside a line,
# and one key at a key wait, leaving nothing for the next prompt.
# Arguments: the errscope binary, the source directory.
set -u
binary=$(realpath "$1")
source_dir=$(realpath "$2")
source "$(dirname "$0")/lib.sh"
tt_require_tmux

prompt="Input drive & filename (e.g. a:filename):"
standard="  used as standard        :"
for type in xterm-256color vt100 linux; do
  TT_WORKDIR=$source_dir/examples tt_start env TERM="$type" "$binary"
  tt_wait_for "$prompt"
  # Keys that do not move the edit point of a one-line answer, whether
  # curses decodes them or not; Z marks that all of them were read.
  tt_send_keys Home End DC PPage NPage F1 F5 F12 IC Up Down Left Right
  tt_type "trees.dat"
  tt_send_keys End PPage NPage F1 F5 F12 IC DC Up Down
  tt_type "Z"
  tt_wait_for_row 19 "$prompt trees.datZ" "TERM=$type: the answer"
  tt_send_keys BSpace Enter
  tt_answer "Number of fields in file" "4"
  for name in a b c d; do
    tt_answer "dbh:" "$name"
  done
  # The same field twice is refused with a key wait; each key ends one.
  for key in Home F1; do
    tt_answer "used as standard" "3"
    tt_answer "being tested" "3"
    tt_wait_for "That's not going to get you very far."
    tt_send_keys "$key"
    tt_wait_for_row 9 "$standard" "TERM=$type: the prompt after $key at the key wait"
    tt_type "Z"
    tt_wait_for_row 9 "$standard Z" "TERM=$type: the answer after $key at the key wait"
    tt_send_keys BSpace
    tt_wait_for_row 9 "$standard"
  done
  tt_end_by_term "TERM=$type"
  echo "ok: TERM=$type"
done
