#!/usr/bin/env bash
# What the make targets ask for: `make run` installs and builds only what the
# program needs (a machine without the test libraries can still run it);
# `make test` adds what the tests need; `make install` installs a stripped
# release build.
#   make_targets.sh PROGRAM SOURCE_DIR
set -u
cd "$2" || exit 1
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

run_plan=$(make -n run BUILD=/nonexistent-build 2>&1)
grep -q 'install-deps.sh run' <<<"$run_plan" || fail "make run does not install the run packages"
grep -q 'install-deps.sh test' <<<"$run_plan" && fail "make run installs the test packages"
grep -q -- '--target errscope' <<<"$run_plan" || fail "make run builds more than the program"

# The run set names no test library (Boost.Math is the program's own: the
# exact quantiles of double precision and of the agreement measures).
run_set=$(sed -n 's/^run_packages=(\(.*\))$/\1/p' scripts/install-deps.sh)
[[ -n $run_set ]] || fail "no run set in install-deps.sh"
grep -qw -- libboost-math-dev <<<"$run_set" || fail "the run set lacks libboost-math-dev"
for p in libgtest-dev libgmock-dev libbenchmark-dev tmux clang; do
  grep -qw -- "$p" <<<"$run_set" && fail "the run set needs $p"
done

test_plan=$(make -n test BUILD=/nonexistent-build 2>&1)
grep -q 'install-deps.sh test' <<<"$test_plan" || fail "make test does not install the test packages"

install_plan=$(make -n install PREFIX=/nonexistent-prefix 2>&1)
grep -q 'CMAKE_BUILD_TYPE=Release' <<<"$install_plan" || fail "make install is not a release build"
grep -q -- '--strip' <<<"$install_plan" || fail "make install does not strip"

((failures == 0)) && echo "PASS" || exit 1
