# A typed character without a code page 437 glyph is dropped and rings the
# bell; one with a glyph is echoed and rings none.
# Arguments: the errscope binary, the source directory.
set -u
binary=$(realpath "$1")
source_dir=$(realpath "$2")
source "$(dirname "$0")/lib.sh"
tt_require_tmux

prompt="Input drive & filename (e.g. a:filename):"
# typed between a and b | shown there
cases=("€|" "ő|" "✓|" "é|é" "½|½" "░|░")

TT_WORKDIR=$source_dir/examples tt_start "$binary"
tt_wait_for "$prompt"
for entry in "${cases[@]}"; do
  IFS='|' read -r typed shown <<<"$entry"
  tt_bells_reset
  tt_type "a${typed}b"
  tt_wait_for_row 19 "$prompt a${shown}b" "the echo of $typed"
  if [[ -z $shown ]]; then tt_wait_bell "for $typed"; else tt_no_bell "for $typed"; fi
  tt_send_keys C-u
  tt_wait_for_row 19 "$prompt"
  echo "ok: $typed"
done
tt_end_by_term
