#!/usr/bin/env bash
# Performance smoke check on the largest file the array limits allow (5,460
# observations of 2 fields, both error series non-normal):
#   1. the Google Benchmarks of every step the user waits on (budget 100 ms
#      each) and of a whole pass in-process (15 ms), and the speed of the fast
#      kernels against their reference in the same run, as ratios (the
#      jackknife's vector passes against the literal ones, the number formats
#      against printf);
#   2. whole passes of the built program in stream mode, output to /dev/null
#      (15 ms);
#   3. the bytes the program writes to a real 80×25 terminal in one pass
#      (300 KB);
#   4. the peak resident memory of a pass (16 MB);
#   5. the command line on 100,000 observations, both series non-normal (in
#      double precision, the default beyond the dialogue's limits; 1 s);
#   6. the kernels of double precision on 10^6 and 10^7 observations with
#      t₂ errors, both series jackknifed, one thread (0.15 s and 2.5 s), and
#      the radix sort against std::sort;
#   7. the figure of 10^6 observations, SVG, PNG and PDF (1 s each).
# Each figure is printed next to its budget.  A figure over its budget is
# reported; one over twice its budget fails the check (exit status 1), so the
# check stays quiet on a slow or busy machine but catches a real regression.
# Usage: bash bench/run.sh   (BUILD=dir to build elsewhere than build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD:-build-bench}
bash scripts/install-deps.sh
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DERRSCOPE_TESTS=OFF -DERRSCOPE_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/errscope-perf.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0

# verdict LABEL VALUE BUDGET UNIT
verdict() {
  local label=$1 value=$2 budget=$3 unit=$4 state
  state=$(awk -v v="$value" -v b="$budget" 'BEGIN { print (v > 2 * b) ? "FAIL (over 2x budget)" : (v > b) ? "over budget" : "ok" }')
  printf '  %-34s %12s %-3s  budget %8s %-3s  %s\n' "$label" "$value" "$unit" "$budget" "$unit" "$state"
  [[ $state == FAIL* ]] && failed=1
  return 0
}

# problem MESSAGE: a measurement that could not be made counts as a failure.
problem() {
  echo "  FAIL: $*"
  failed=1
}

declare -A time_of
echo "== Google Benchmarks ($build/bench/errscope_bench)"
"$build/bench/errscope_bench" --benchmark_min_time=0.2 \
  --benchmark_out="$work/bench.json" --benchmark_out_format=json >"$work/bench.txt" 2>&1 ||
  problem "the benchmark program failed"
grep -v '^\*\*\*WARNING' "$work/bench.txt" | sed -n '/^-----/,$p'
echo
echo "Budgets (real time per iteration):"
# bench_results: name, milliseconds per iteration, error message (empty when it ran)
while IFS=$'\t' read -r name precise message; do
  if [[ -n $message ]]; then
    problem "$name: $message"
    continue
  fi
  budget=100
  [[ $name == WholePass* ]] && budget=15
  # The double path at size, one thread: 10^6 observations in 0.15 s, 10^7
  # in 2.5 s, a stage within the whole (std::sort is the radix sort's
  # reference, judged by the ratio below).
  case $name in
    BM_DoublePipeline/1000000 | BM_DoubleStage/*/1000000) budget=150 ;;
    BM_DoublePipeline/10000000 | BM_DoubleStage/*/10000000) budget=2500 ;;
  esac
  [[ $name == BM_DoubleStage/StandardSort/* ]] && budget=$((budget * 4))
  # The figure of 10^6 observations, each kind of file: 1 s.
  [[ $name == BM_Figure/* ]] && budget=1000
  verdict "$name" "$(awk -v t="$precise" 'BEGIN { printf "%.3f", t }')" "$budget" ms
  time_of[$name]=$precise
done < <("$build/bench/bench_results" "$work/bench.json" || echo $'bench_results\t0\tcould not read the benchmark output')

# ratio LABEL FAST SLOW BUDGET: FAST's time over SLOW's, measured in this run.
ratio() {
  local label=$1 fast=${time_of[$2]:-} slow=${time_of[$3]:-} budget=$4
  if [[ -z $fast || -z $slow ]]; then
    problem "$label: $2 or $3 was not measured"
    return 0
  fi
  verdict "$label" "$(awk -v f="$fast" -v s="$slow" 'BEGIN { printf "%.4f", f / s }')" "$budget" x
}
echo
echo "Fast against reference, in this run:"
ratio "jackknife: vector / literal" BM_Jackknife/Vector BM_Jackknife/Literal 0.05
ratio "jackknife: shared prefix / literal" BM_Jackknife/SharedPrefix BM_Jackknife/Literal 0.75
ratio "number format / printf" BM_FormatNumber BM_FormatNumberPrintf 0.1
ratio "\"###.##\" / printf" BM_TemplateProgress BM_TemplateProgressPrintf 0.1
ratio "\"#####.####\" / printf" BM_TemplateTiming BM_TemplateTimingPrintf 0.1
ratio "double sort, 10^7: radix / std::sort" BM_DoubleStage/RadixSort/10000000 BM_DoubleStage/StandardSort/10000000 0.5

echo
echo "== Whole pass of $build/errscope on the largest file"
"$build/bench/make_largest_file" "$work"
program=$(realpath "$build/errscope")

# The pass measured must be the slowest one: both series judged non-normal.
(cd "$work" && "$program" <largest.answers >transcript) || problem "the scripted pass did not end with status 0"
for label in 'Raw r' '% r'; do
  grep -q "$label .*Non-normal" "$work/transcript" || problem "the \"$label\" series was not judged non-normal"
done

# key=value figures of pass_probe into the associative array `figure`.
declare -A figure
read_figures() {
  local key value rest
  while read -r key value rest; do figure[$key]=$value; done
}

runs=10
if "$build/bench/pass_probe" stream "$runs" "$program" "$work" "$work/largest.answers" >"$work/stream.txt"; then
  read_figures <"$work/stream.txt"
  verdict "stream pass, median of $runs (wall)" "${figure[stream_wall_ms_median]}" 15 ms
  verdict "stream pass, fastest (wall)" "${figure[stream_wall_ms_min]}" 15 ms
else
  problem "stream passes: $(cat "$work/stream.txt")"
fi

if "$build/bench/pass_probe" pty "$program" "$work" "$work/largest.answers" "$work/terminal.out" >"$work/pty.txt"; then
  read_figures <"$work/pty.txt"
  # The result screen must have reached the terminal.
  [[ $(grep -a -o 'Non-normal' "$work/terminal.out" | wc -l) -ge 2 ]] ||
    problem "the result screen was not drawn on the terminal"
  verdict "80x25 terminal pass: bytes written" "$(awk -v b="${figure[pty_bytes]}" 'BEGIN { printf "%.1f", b / 1024 }')" 300 KB
  verdict "80x25 terminal pass: CPU time" "${figure[pty_cpu_ms]}" 500 ms
else
  problem "terminal pass: $(cat "$work/pty.txt")"
fi

peak=$(printf '%s\n' "${figure[stream_peak_rss_kb]:-0}" "${figure[pty_peak_rss_kb]:-0}" | sort -n | tail -1)
verdict "peak resident memory of a pass" "$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')" 16 MB

echo
echo "== Command line on 100,000 observations"
"$build/bench/make_large_file" "$work/large.dat" 100000
"$program" -q --format json -s 1 -t 2 "$work/large.dat" >"$work/large.json" || problem "the command line failed"
[[ $(grep -c '"method": "trimmed mean and jackknife"' "$work/large.json") -eq 2 ]] ||
  problem "the two series of the large file were not both judged non-normal"
times=()
for run in 1 2 3 4 5; do
  start=$(date +%s%N)
  "$program" -q --format json -s 1 -t 2 "$work/large.dat" >/dev/null
  times+=($(( ($(date +%s%N) - start) / 1000000 )))
done
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n 3p)
verdict "command line, 100,000 obs (median)" "$median" 1000 ms

echo
echo "machine: $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')"
if ((failed)); then
  echo "performance check FAILED"
  exit 1
fi
echo "performance check passed"
