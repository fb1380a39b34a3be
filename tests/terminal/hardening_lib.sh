# Helpers of the hardening terminal tests (tests/terminal/hardening_*.sh), on
# top of the tmux harness tests/terminal/lib.sh, which is sourced here.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

HD_DATA=$TT_DIR/data

# A data file whose row count takes seconds: ten million rows of two fields,
# then a 2 GiB hole of NUL bytes.  It lives in TT_DIR, removed at the end.
hd_make_long_count_file() {
  mkdir -p "$HD_DATA"
  yes '1 2' | head -n 10000000 >"$HD_DATA/long.dat" || tt_fail "could not write the data file"
  truncate -s +2G "$HD_DATA/long.dat" || tt_fail "could not extend the data file"
}

# True while the program holds the data file open (counting or loading).
hd_file_open() {
  local pid
  pid=$(cat "$TT_DIR/pid" 2>/dev/null) || return 1
  ls -l "/proc/$pid/fd" 2>/dev/null | grep -qF -- "$HD_DATA/long.dat"
}

# Starts the program on the long file and returns once its row count runs.
hd_start_count() {
  TT_WORKDIR=$HD_DATA tt_start "$1"
  tt_wait_for "Input drive & filename"
  tt_type "long.dat"
  tt_send_keys Enter
  tt_wait_for "Number of fields in file"
  tt_type "2"
  tt_send_keys Enter
  local deadline=$((SECONDS + 10))
  until hd_file_open; do
    ((SECONDS <= deadline)) || tt_fail "the row count did not start"
    sleep 0.02
  done
}
