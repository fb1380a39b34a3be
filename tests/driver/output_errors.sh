#!/usr/bin/env bash
# The built program in stream mode when its standard output cannot be
# written: a full disk or a closed descriptor is told once on standard error
# with exit status 1; a reader that goes away ends the program quietly.
#   output_errors.sh PROGRAM SOURCE_DIR
set -u
program=$1
examples="$2/examples"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

cd "$examples" || exit 1

# A full disk, and a closed descriptor.
for target in full closed; do
  if [[ $target == full ]]; then
    "$program" <trees.answers >/dev/full 2>"$work/err"
  else
    "$program" <trees.answers >&- 2>"$work/err"
  fi
  status=$?
  expected="errscope: cannot write the screen: "
  [[ $target == full ]] && expected+="No space left on device" || expected+="Bad file descriptor"
  [[ $status -eq 1 ]] || fail "$target: exit status $status, not 1"
  [[ $(cat "$work/err") == "$expected" ]] || fail "$target: standard error was: $(cat "$work/err")"
done

# A reader that stops after one line: no message, and the shell sees SIGPIPE.
set -o pipefail
"$program" <trees.answers 2>"$work/err" | head -1 >/dev/null
status=$?
[[ ! -s $work/err ]] || fail "broken pipe: standard error was: $(cat "$work/err")"
[[ $status -eq 141 || $status -eq 0 ]] || fail "broken pipe: exit status $status"

# Output that can be written keeps exit status 0.
"$program" <trees.answers >/dev/null 2>"$work/err" || fail "normal pass: exit status $?"

((failures == 0)) && echo "PASS" || exit 1
