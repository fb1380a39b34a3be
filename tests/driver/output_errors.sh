#!/usr/bin/env bash
# The built program in stream mode when its standard output cannot be
# written: a full disk or a closed descriptor is told once on standard error
# with exit status 1; a reader that goes away ends the program quietly.  The
# command line past a file size limit keeps the old file and tells why.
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

# The command line past a file size limit (the shell does not ignore SIGXFSZ):
# the old results stay as they were, the reason is told, nothing is left.
mkdir "$work/limit"
printf 'old results\n' >"$work/limit/trees.json"
(ulimit -f 2; "$program" -q -s 3 -t 1,2,4 --format json -o "$work/limit/trees.json" trees.csv) 2>"$work/err"
status=$?
[[ $status -eq 1 ]] || fail "file size limit: exit status $status, not 1"
[[ $(cat "$work/err") == "errscope: cannot write $work/limit/trees.json: File too large" ]] ||
  fail "file size limit: standard error was: $(cat "$work/err")"
[[ $(cat "$work/limit/trees.json") == "old results" ]] || fail "file size limit: the old results changed"
[[ $(ls -A "$work/limit") == trees.json ]] || fail "file size limit: left $(ls -A "$work/limit")"

# Output that can be written keeps exit status 0.
"$program" <trees.answers >/dev/null 2>"$work/err" || fail "normal pass: exit status $?"

((failures == 0)) && echo "PASS" || exit 1
