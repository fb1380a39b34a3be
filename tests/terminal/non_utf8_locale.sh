# In a locale that is not UTF-8 (LC_ALL=C) the terminal still sends UTF-8, so
# a non-ASCII key is no character there: it rings the bell and is dropped,
# and typing and Enter go on working however many such keys come.  Only a
# terminal that is gone ends the input: with SIGHUP ignored, closing the
# window still ends the program.
# Arguments: the errscope binary, the source directory.
set -u
binary=$(realpath "$1")
source_dir=$(realpath "$2")
source "$(dirname "$0")/lib.sh"
tt_require_tmux

name_prompt="Variable name (in order in file); i.e. dbh:"
many=$(printf 'äöüß%.0s' {1..10})
# row of the name prompt | typed | the name as shown and kept
names=(
  "4|Höhe|Hhe"
  "5|Größe|Gre"
  "6|v${many}olume|volume"
  "7|predicted|predicted"
)

LC_ALL=C TT_WORKDIR=$source_dir/examples tt_start env TERM=screen "$binary"
tt_answer "Input drive & filename" "trees.dat"
tt_answer "Number of fields in file" "4"
for entry in "${names[@]}"; do
  IFS='|' read -r row typed shown <<<"$entry"
  tt_wait_for_row "$row" "$name_prompt" "the prompt for the name typed as $typed"
  tt_bells_reset
  tt_type "$typed"
  tt_wait_for_row "$row" "$name_prompt $shown" "the echo of $typed"
  if [[ $typed == "$shown" ]]; then tt_no_bell "for $typed"; else tt_wait_bell "for $typed"; fi
  tt_send_keys Enter
done
tt_wait_for "Variable No."
for i in 1 2 3 4; do
  entry=${names[i - 1]} && shown=${entry##*|}
  tt_capture | grep -qx "   $i          $shown" || tt_fail "field $i is not named $shown"
done
echo "ok: non-ASCII keys in the C locale ring the bell and are dropped"
tt_end_by_term

# The window closes while a question waits, SIGHUP ignored: the input has
# ended, and the program ends instead of waiting for keys forever.
TT_WORKDIR=$source_dir/examples tt_start bash -c 'trap "" HUP; exec "$0"' "$binary"
tt_wait_for "Input drive & filename"
pid=$(cat "$TT_DIR/pid")
tt_tmux kill-server
deadline=$((SECONDS + 10))
while kill -0 "$pid" 2>/dev/null; do
  if ((SECONDS > deadline)); then
    kill -KILL "$pid"
    echo "FAIL: the program still runs after its terminal was closed" >&2
    exit 1
  fi
  sleep 0.05
done
echo "ok: a closed terminal ends the program"
