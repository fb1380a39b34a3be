# Line editing at a prompt: Left, Right, Home, End, Ctrl-A, Ctrl-E, Delete,
# Backspace in the middle, Ctrl-U and Ctrl-K.  The pane shows the answer as
# it will be taken, leftovers blanked, also across the wrap after column 80,
# and the cursor stands at the edit point.
# Arguments: the errscope binary, the source directory.
set -u
binary=$(realpath "$1")
source_dir=$(realpath "$2")
source "$(dirname "$0")/lib.sh"
tt_require_tmux

cursor() { tt_pane_format '#{cursor_x},#{cursor_y}'; }

# The file name prompt ends in column 42 of row 19: an answer of 49
# characters fills the row and wraps 11 onto row 20.
prompt="Input drive & filename (e.g. a:filename):"
x29=$(tt_repeat x 29) x28=$(tt_repeat x 28) x27=$(tt_repeat x 27) x11=$(tt_repeat x 11) x13=$(tt_repeat x 13)
# keys (tmux send-keys calls, separated by ";"; words that name no key are
# typed) | row 19 after the prompt | row 20 | cursor (0-based column,row)
steps=(
  "trees.dat$x29$x11|trees.dat$x29|$x11|11,19"
  "Home AB|ABtrees.dat$x27|$x13|44,18"
  "Home DC DC|trees.dat$x29|$x11|42,18"
  "End; -N 11 Left|trees.dat$x29|$x11|0,19"
  "Left|trees.dat$x29|$x11|79,18"
  "C-k|trees.dat$x28||79,18"
  "Home; -N 9 Right; C-k|trees.dat||51,18"
)

TT_WORKDIR=$source_dir/examples tt_start "$binary"
tt_wait_for "$prompt"
for entry in "${steps[@]}"; do
  IFS='|' read -r keys row19 row20 at <<<"$entry"
  IFS=';' read -ra calls <<<"$keys"
  for call in "${calls[@]}"; do
    # shellcheck disable=SC2086 # the keys are separate words
    tt_send_keys $call
  done
  tt_wait_for_row 19 "$prompt $row19" "row 19 after $keys"
  tt_wait_for_row 20 "$row20" "row 20 after $keys"
  [[ $(cursor) == "$at" ]] || tt_fail "cursor at $(cursor) after $keys, expected $at"
done
tt_send_keys Enter
tt_wait_for_row 20 "Number of fields in file                :" "the next prompt"
echo "ok: editing across the wrap"

tt_type "4"
tt_send_keys Enter
name_prompt="Variable name (in order in file); i.e. dbh:"
# row of the name prompt | keys | name
names=(
  "4|girht Left BSpace Right h|girth"
  "5|Xeight Home DC h End|height"
  "6|nonsense C-u volumeXYZ Left Left Left C-k|volume"
  "7|redicted C-a p C-e|predicted"
)
for entry in "${names[@]}"; do
  IFS='|' read -r row keys name <<<"$entry"
  tt_wait_for_row "$row" "$name_prompt"
  # shellcheck disable=SC2086
  tt_send_keys $keys
  tt_wait_for_row "$row" "$name_prompt $name" "the name after $keys"
  [[ $(cursor) == "$((${#name_prompt} + 1 + ${#name})),$((row - 1))" ]] ||
    tt_fail "cursor at $(cursor) after $keys, expected after the name"
  tt_send_keys Enter
done
tt_wait_for "Variable No."
for i in 1 2 3 4; do
  entry=${names[i - 1]} && name=${entry##*|}
  tt_capture | grep -qx "   $i          $name" || tt_fail "field $i is not named $name"
done
echo "ok: editing keys in the field names"
tt_end_by_term
