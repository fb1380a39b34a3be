#!/usr/bin/env bash
# Start-up pays only for what runs: the program links none of the figure's
# libraries and maps none of them (cairo, pixman, fontconfig, freetype,
# libpng) in the dialogue or in a command line without --plot; --plot loads
# the figure module from beside the program, or from lib/errscope once
# installed, and draws.  A missing or broken module is a message and exit
# status 1.
#   figure_module.sh PROGRAM SOURCE_DIR
set -u
program=$(realpath "$1")
examples=$(realpath "$2/examples")
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
work=$(mktemp -d "${TMPDIR:-/tmp}/errscope-figure-module.XXXXXX")
trap 'rm -rf "$work"' EXIT
figure_libraries='libcairo|libpixman|libfontconfig|libfreetype|libpng|errscope-figure'

ldd "$program" | grep -E "$figure_libraries" && fail "the program links the figure's libraries"

# mapped COMMAND…: the shared objects the dynamic loader opened in a run of
# COMMAND (from examples/, its output thrown away).
mapped() {
  rm -f "$work"/ld.*
  (cd "$examples" && LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/ld" "$@" >/dev/null 2>&1)
  cat "$work"/ld.* | sed -n 's/.*calling init: //p'
}

for run in "--version" "-s 3 -t 4 trees.dat" "-s 3 -t 4 --agreement --format json trees.dat"; do
  # shellcheck disable=SC2086
  libraries=$(mapped "$program" $run)
  grep -q libc.so <<<"$libraries" || fail "no loader trace of: errscope $run"
  grep -E "$figure_libraries" <<<"$libraries" && fail "errscope $run maps the figure's libraries"
done
libraries=$(mapped "$program" <"$examples/trees.answers")
grep -q libc.so <<<"$libraries" || fail "no loader trace of the dialogue"
grep -E "$figure_libraries" <<<"$libraries" && fail "the dialogue maps the figure's libraries"

libraries=$(mapped "$program" -s 3 -t 4 --plot "$work/fig.svg" trees.dat)
grep -q libcairo <<<"$libraries" || fail "--plot did not load cairo"
grep -q errscope-figure.so <<<"$libraries" || fail "--plot did not load the figure module"
grep -q '</svg>' "$work/fig.svg" || fail "--plot drew no figure"

# The program alone: without --plot it runs; with --plot it says why it cannot draw.
mkdir "$work/alone"
cp "$program" "$work/alone/errscope"
(cd "$examples" && "$work/alone/errscope" -s 3 -t 4 trees.dat >/dev/null) || fail "the program alone did not run"
(cd "$examples" && "$work/alone/errscope" -s 3 -t 4 --plot "$work/alone.png" trees.dat >/dev/null 2>"$work/err")
status=$?
[[ $status == 1 ]] || fail "a missing module gave exit status $status"
grep -q "cannot draw the figure: the figure module errscope-figure.so is not installed (looked for $work/alone/errscope-figure.so" "$work/err" ||
  fail "a missing module was not told: $(cat "$work/err")"
[[ -e $work/alone.png ]] && fail "a figure was written without the module"
echo "not a shared object" >"$work/alone/errscope-figure.so"
(cd "$examples" && "$work/alone/errscope" -s 3 -t 4 --plot "$work/alone.png" trees.dat >/dev/null 2>"$work/err")
status=$?
[[ $status == 1 ]] || fail "a broken module gave exit status $status"
grep -q "cannot draw the figure: the figure module cannot be loaded" "$work/err" ||
  fail "a broken module was not told: $(cat "$work/err")"

# Installed, the program finds the module in its library folder.
cmake --install "$(dirname "$program")" --prefix "$work/prefix" >/dev/null || fail "the build could not be installed"
[[ -n $(find "$work/prefix" -path "*/errscope/errscope-figure.so") ]] ||
  fail "the module was not installed in the library folder"
(cd "$examples" && "$work/prefix/bin/errscope" -s 3 -t 4 --plot "$work/installed.pdf" trees.dat >/dev/null) ||
  fail "the installed program could not draw"
head -c 5 "$work/installed.pdf" | grep -q '%PDF-' || fail "the installed program drew no PDF"

((failures == 0)) && echo "PASS" || exit 1
