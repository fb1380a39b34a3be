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
#   5. the dialogue's whole pass against R running the same analysis on the
#      same file (its jackknife's n passes literally; 0.010 × R);
#   6. the kernels of double precision on 10^6 and 10^7 observations with
#      t₂ errors, both series jackknifed, one thread (0.15 s and 2.5 s), and
#      the radix sort against std::sort;
#   7. the figure of 10^6 observations, SVG, PNG and PDF (1 s each), and
#      10^4 groups of 100 observations analysed side by side (2 s);
#   8. the command line at size: files of 10^3 … 10^7 observations with t₂
#      errors (both series jackknifed), written at run time, in double
#      precision on all cores (10^7 in 1 s, 10^6 in 0.15 s) and on one thread
#      (10^7 in 2.5 s), its peak memory (24 bytes per observation above the
#      start-up's), and R running the same analysis vectorised on the same
#      files (bench/r/analysis.R, which also checks the results agree): the
#      command line ahead of R at every size.  R comes from Debian
#      (scripts/install-deps.sh bench, as root); without it the ratios to R
#      are reported as not measured;
#   9. the agreement measures at 10^6 and 10^7 on 4 pinned cores against
#      R computing every one but Passing-Bablok on the same file
#      (bench/r/agreement.R; ahead of R, and the goal of 0.08 x R printed
#      beside it, not yet met), Kendall's tau on one thread against R's
#      cor.fk (ahead of it), the agreement path's memory (100
#      bytes per observation), what --plot adds at 10^7 (1 s), and the same
#      bits on 1, 2, 3, 7 and 15 threads and on 2 pinned cores.
#  10. the Python package: its overhead over Analyse on 100 observations
#      (well under 0.1 ms) and its time on 10^6 against the command line's
#      analysis without the reading (1.2 x), both timed in the same run.
#  11. the core analysis at 10^7 with the program and the peers pinned to the
#      same 4 cores (taskset -c 0-3): at most 0.06 x R with scan and 0.12 x
#      R with data.table's fread, on one thread at most 0.15 x R and 1.6 x
#      the floor (bench/tools/floor_probe: from_chars over the file, the
#      radix sorts, one pass of sums, on one thread in the same run); the
#      same JSON on 1, 2, 3, 7 and 15 threads and on 2 pinned cores; at most
#      24 bytes of new pages per observation (touched on 4 KiB pages, from
#      10^6 to 10^7); the reader's fast path against its slow path, and gzip
#      and zstd data read on one thread at most 1.3 x the plain file.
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

# goal LABEL VALUE TARGET UNIT: a target the program does not reach yet,
# printed beside it and never failed (a regression shows in the figure).
goal() {
  local label=$1 value=$2 target=$3 unit=$4 state
  state=$(awk -v v="$value" -v b="$target" 'BEGIN { print (v > b) ? "NOT MET (a goal, not a check)" : "met" }')
  printf '  %-34s %12s %-3s  goal   %8s %-3s  %s\n' "$label" "$value" "$unit" "$target" "$unit" "$state"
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
  # The agreement block on 10^6 observations: at most 3 s in all, each
  # measure a part of it.
  [[ $name == BM_Agreement* ]] && budget=3000
  # Kendall's tau of 10^6 unsorted pairs, one thread (against R's cor.fk
  # below, on the agreement files).
  [[ $name == BM_KendallTau ]] && budget=1000
  # The figure of 10^6 observations, each kind of file: 1 s.
  [[ $name == BM_Figure/* ]] && budget=1000
  # 10^4 groups of 100 observations (--by): 2 s on the cores; one thread
  # is reported beside it, with the budget of 15 cores' work.
  [[ $name == BM_Groups/* ]] && budget=2000
  [[ $name == BM_Groups/1/* ]] && budget=30000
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

# run_probe's "name value" lines into the associative array `probe`.
declare -A probe
read_probe() {
  local key value
  probe=()
  while read -r key value; do probe[$key]=$value; done
}

# R, from Debian, for the reference runs; without it the ratios to R are
# reported as not measured.
have_r=0
bash scripts/install-deps.sh bench >/dev/null 2>&1 || true  # installs only what is missing
command -v Rscript >/dev/null && have_r=1

echo
echo "== The dialogue's whole pass against R on the largest file"
if ((have_r)) && "$build/bench/run_probe" 3 /dev/null Rscript bench/r/analysis.R "$work/largest.dat" --literal >"$work/r_largest.txt"; then
  read_probe <"$work/r_largest.txt"
  echo "  R, the same analysis with the jackknife's n passes (median of 3): ${probe[wall_ms_median]} ms"
  verdict "stream pass / R" "$(awk -v p="${figure[stream_wall_ms_median]:-0}" -v r="${probe[wall_ms_median]}" 'BEGIN { printf "%.4f", p / r }')" 0.010 x
else
  echo "  stream pass / R: not measured (R is not installed and could not be)"
fi

echo
echo "== The command line at size against R: t2 errors, both series jackknifed, double precision"
program_args=(-q --precision double -s 1 -t 2)
"$build/bench/run_probe" 3 /dev/null "$program" --version >"$work/startup.txt" || problem "errscope --version failed"
read_probe <"$work/startup.txt"
startup_kb=${probe[peak_rss_kb]:-0}
echo "  start-up (errscope --version): peak resident memory $(awk -v k="$startup_kb" 'BEGIN { printf "%.1f", k / 1024 }') MB"
printf '  %9s %11s %11s %10s %10s %11s %9s %9s %11s\n' n "cores ms" "1 thread ms" "peak MB" "B/obs" "R ms" "cores/R" "1 th./R" "R agrees to"
declare -A cores_ms one_ms bytes_per peak_of r_ratio
sizes=(1000 10000 100000 1000000 10000000)
for n in "${sizes[@]}"; do
  data="$work/t2_$n.dat"
  "$build/bench/make_large_file" "$data" "$n" t2 || { problem "could not write $data"; continue; }
  # The results, checked once: both series through the jackknife.
  if ! "$program" "${program_args[@]}" --format csv "$data" >"$work/t2_$n.csv"; then
    problem "the command line failed on $n observations"
    continue
  fi
  [[ $(grep -o 'trimmed mean and jackknife' "$work/t2_$n.csv" | wc -l) -eq 2 ]] ||
    problem "$n observations: the two series were not both jackknifed"
  runs=5 one_runs=3 r_runs=3
  ((n >= 1000000)) && r_runs=1
  ((n >= 10000000)) && runs=2  # one thread: still the median of 3, a single run there strays by half a second
  "$build/bench/run_probe" "$runs" /dev/null "$program" "${program_args[@]}" --format json "$data" >"$work/cores.txt" ||
    problem "the command line failed on $n observations"
  read_probe <"$work/cores.txt"
  cores_ms[$n]=${probe[wall_ms_median]:-0}
  peak_kb=${probe[peak_rss_kb]:-0}
  "$build/bench/run_probe" "$one_runs" /dev/null "$program" "${program_args[@]}" --threads 1 --format json "$data" \
    >"$work/one.txt" || problem "the command line failed on $n observations, one thread"
  read_probe <"$work/one.txt"
  one_ms[$n]=${probe[wall_ms_median]:-0}
  ((${probe[peak_rss_kb]:-0} > peak_kb)) && peak_kb=${probe[peak_rss_kb]}
  peak_of[$n]=$peak_kb
  bytes_per[$n]=$(awk -v k="$peak_kb" -v s="$startup_kb" -v n="$n" 'BEGIN { printf "%.1f", (k - s) * 1024 / n }')
  r_ms="not measured" ratio_cores="-" ratio_one="-" agreement="-"
  if ((have_r)) && "$build/bench/run_probe" "$r_runs" "$work/r_$n.txt" Rscript bench/r/analysis.R "$data" \
    "$work/t2_$n.csv" >"$work/r.txt"; then
    read_probe <"$work/r.txt"
    r_ms=${probe[wall_ms_median]}
    ratio_cores=$(awk -v a="${cores_ms[$n]}" -v r="$r_ms" 'BEGIN { printf "%.4f", a / r }')
    ratio_one=$(awk -v a="${one_ms[$n]}" -v r="$r_ms" 'BEGIN { printf "%.4f", a / r }')
    r_ratio[$n]=$ratio_cores
    agreement=$(awk '$1 == "largest_relative_difference" { print $2 }' "$work/r_$n.txt")
    # R's jackknife cancels (about 1e-7 relative at 10^7 for t2 errors); a
    # larger difference means the two did not run the same analysis.
    awk -v d="${agreement:-1}" 'BEGIN { exit !(d <= 1e-6) }' ||
      problem "$n observations: the program and R differ by ${agreement:-?} (relative)"
  elif ((have_r)); then
    problem "R failed on $n observations"
  fi
  printf '  %9s %11s %11s %10s %10s %11s %9s %9s %11s\n' "$n" "${cores_ms[$n]}" "${one_ms[$n]}" \
    "$(awk -v k="$peak_kb" 'BEGIN { printf "%.1f", k / 1024 }')" "${bytes_per[$n]}" "$r_ms" "$ratio_cores" \
    "$ratio_one" "$agreement"
  rm -f "$data"
done
echo "  (peak: the larger of the two runs'; B/obs: the peak above the start-up's, per observation)"
echo
echo "Goals:"
verdict "10^7 obs, all cores" "${cores_ms[10000000]:-0}" 1000 ms
verdict "10^7 obs, one thread" "${one_ms[10000000]:-0}" 2500 ms
verdict "10^6 obs, all cores" "${cores_ms[1000000]:-0}" 150 ms
# What each observation costs: the growth of the peak from 10^6 to 10^7
# observations, free of what a run costs whatever its size (the program and
# its libraries, the threads' stacks, the sort's counts).
verdict "bytes per observation, 10^6 to 10^7" \
  "$(awk -v a="${peak_of[1000000]:-0}" -v b="${peak_of[10000000]:-0}" 'BEGIN { printf "%.2f", (b - a) * 1024 / 9e6 }')" 24 B
for n in "${sizes[@]}"; do
  if [[ -n ${r_ratio[$n]:-} ]]; then
    verdict "$n obs, all cores / R" "${r_ratio[$n]}" 1 x
  else
    echo "  $n obs, all cores / R: not measured"
  fi
done

echo
echo "== The agreement measures on 4 pinned cores against R computing every one but Passing-Bablok"
# The program with --agreement and R (bench/r/agreement.R: lm, pcaPP's
# cor.fk, the limits, the concordance, Deming) on the same files in the same
# run, both pinned to the same 4 cores (on all cores the comparison hides
# the work); the agreement path's memory (the peak with --agreement less
# the peak without, per observation); what --plot adds at 10^7; and the
# same JSON on 1, 2, 3, 7 and 15 threads, and pinned to 2 cores.
pin=()
command -v taskset >/dev/null && pin=(taskset -c 0-3)
agreement_args=(-q --precision double -s 1 -t 2 --threads 4)
have_pcapp=0
((have_r)) && Rscript -e 'quit(status = !requireNamespace("pcaPP", quietly = TRUE))' >/dev/null 2>&1 && have_pcapp=1
printf '  %9s %12s %12s %10s %10s %12s %9s %11s\n' n "agreement ms" "plain ms" "B/obs" "plot ms" "R ms" "ratio" "R agrees to"
declare -A agreement_ratio agreement_bytes plot_adds kendall_ratio
for n in 1000000 10000000; do
  data="$work/agreement_$n.dat"
  "$build/bench/make_large_file" "$data" "$n" t2 || { problem "could not write $data"; continue; }
  # R reads the values as binary numbers, so the run it is compared with
  # does too: on the decimals written, ties of |d| that binary rounding
  # breaks are ties, and Kendall's tau differs from R's (2e-5 at 10^6).
  if ! "$program" "${agreement_args[@]}" --agreement --binary-values --format csv "$data" \
    >"$work/agreement_$n.csv"; then
    problem "--agreement failed on $n observations"
    continue
  fi
  runs=3
  ((n >= 10000000)) && runs=1
  "$build/bench/run_probe" "$runs" "$work/agreement_$n.json" "${pin[@]}" "$program" "${agreement_args[@]}" \
    --agreement --format json "$data" >"$work/probe.txt" || problem "--agreement failed on $n observations"
  read_probe <"$work/probe.txt"
  agreement_ms=${probe[wall_ms_median]:-0} agreement_kb=${probe[peak_rss_kb]:-0}
  "$build/bench/run_probe" "$runs" /dev/null "${pin[@]}" "$program" "${agreement_args[@]}" --format json "$data" \
    >"$work/probe.txt" || problem "the plain run failed on $n observations"
  read_probe <"$work/probe.txt"
  plain_ms=${probe[wall_ms_median]:-0} plain_kb=${probe[peak_rss_kb]:-0}
  agreement_bytes[$n]=$(awk -v a="$agreement_kb" -v p="$plain_kb" -v n="$n" 'BEGIN { printf "%.1f", (a - p) * 1024 / n }')
  plot_ms="-"
  if ((n >= 10000000)); then
    "$build/bench/run_probe" 1 /dev/null "${pin[@]}" "$program" "${agreement_args[@]}" --format json \
      --plot "$work/figure.png" "$data" >"$work/probe.txt" || problem "--plot failed on $n observations"
    read_probe <"$work/probe.txt"
    plot_ms=${probe[wall_ms_median]:-0}
    plot_adds[$n]=$(awk -v p="$plot_ms" -v q="$plain_ms" 'BEGIN { printf "%.0f", p - q }')
  fi
  r_ms="not measured" ratio="-" agrees="-"
  if ((have_pcapp)) && "$build/bench/run_probe" 1 "$work/r_agreement_$n.txt" "${pin[@]}" Rscript bench/r/agreement.R \
    "$data" "$work/agreement_$n.csv" >"$work/probe.txt"; then
    read_probe <"$work/probe.txt"
    r_ms=${probe[wall_ms_median]}
    ratio=$(awk -v a="$agreement_ms" -v r="$r_ms" 'BEGIN { printf "%.4f", a / r }')
    agreement_ratio[$n]=$ratio
    agrees=$(awk '$1 == "largest_relative_difference" { print $2 }' "$work/r_agreement_$n.txt")
    # R's noncentral t quantile is an approximation at this size (about 1e-7).
    awk -v d="${agrees:-1}" 'BEGIN { exit !(d <= 1e-6) }' ||
      problem "$n observations: the agreement measures and R's differ by ${agrees:-?} (relative)"
  elif ((have_pcapp)); then
    problem "R failed on the agreement measures of $n observations"
  fi
  printf '  %9s %12s %12s %10s %10s %12s %9s %11s\n' "$n" "$agreement_ms" "$plain_ms" "${agreement_bytes[$n]}" \
    "$plot_ms" "$r_ms" "$ratio" "$agrees"
  # Kendall's tau on one thread, against pcaPP's cor.fk in the R run above.
  if "$build/bench/kendall_probe" "$data" 3 >"$work/kendall.txt"; then
    kendall_ms=$(awk '$1 == "kendall_ms_median" { print $2 }' "$work/kendall.txt")
    cor_fk_ms=$(awk '$1 == "cor_fk_ms" { print $2 }' "$work/r_agreement_$n.txt" 2>/dev/null || true)
    if [[ -n $cor_fk_ms ]]; then
      kendall_ratio[$n]=$(awk -v k="$kendall_ms" -v r="$cor_fk_ms" 'BEGIN { printf "%.3f", k / r }')
      echo "  Kendall's tau, one thread: ${kendall_ms} ms, pcaPP's cor.fk ${cor_fk_ms} ms"
    fi
  else
    problem "kendall_probe failed on $n observations"
  fi
  if ((n == 1000000)); then
    same=1
    for threads in 1 2 3 7 15; do
      "$program" -q --precision double -s 1 -t 2 --threads "$threads" --agreement --format json "$data" \
        >"$work/threads.json" && cmp -s "$work/threads.json" "$work/agreement_$n.json" || same=0
    done
    if command -v taskset >/dev/null; then
      taskset -c 0-1 "$program" -q --precision double -s 1 -t 2 --agreement --format json "$data" \
        >"$work/threads.json" && cmp -s "$work/threads.json" "$work/agreement_$n.json" || same=0
    fi
    ((same)) && echo "  the same JSON on 1, 2, 3, 7 and 15 threads and on 2 pinned cores" ||
      problem "--agreement gave other bits on another number of threads"
  fi
  rm -f "$data"
done
for n in 1000000 10000000; do
  if [[ -n ${agreement_ratio[$n]:-} ]]; then
    # The goal, 0.08 x R with Passing-Bablok's exact selection included, is
    # out of reach of its merge sorts (about a dozen rounds of O(n log n));
    # the program must at least stay ahead of R.
    verdict "$n obs, --agreement / R" "${agreement_ratio[$n]}" 1 x
    goal "$n obs, --agreement / R" "${agreement_ratio[$n]}" 0.08 x
  else
    echo "  $n obs, --agreement / R: not measured (R or pcaPP is not installed)"
  fi
done
for n in 1000000 10000000; do
  [[ -n ${kendall_ratio[$n]:-} ]] && verdict "$n obs, Kendall's tau / cor.fk" "${kendall_ratio[$n]}" 1 x
done
verdict "agreement path, bytes per obs, 10^7" "${agreement_bytes[10000000]:-0}" 100 B
verdict "--plot adds, 10^7" "${plot_adds[10000000]:-0}" 1000 ms
echo "== The Python package (bench/python/analyse_bench.py, Debian's python3)"
if PYTHONPATH="$build/python" /usr/bin/python3 bench/python/analyse_bench.py >"$work/python.txt"; then
  read_probe <"$work/python.txt"
  echo "  analyse, 100 observations: ${probe[python_100_us]} us; Analyse alone ${probe[library_100_us]} us"
  verdict "Python overhead, 100 obs" "${probe[overhead_100_us]}" 100 us
  echo "  analyse, 10^6 observations: ${probe[python_1e6_ms]} ms; the command line's analysis ${probe[command_line_analysis_1e6_ms]} ms"
  verdict "Python / command line, 10^6 obs" "${probe[ratio_1e6]}" 1.2 x
else
  problem "the Python benchmark did not run (is the package built in $build/python?)"
fi

echo
echo "== Core analysis at 10^7 on 4 pinned cores (taskset -c 0-3) against R with scan and with fread, and the floor"
n=10000000
data="$work/t2_pinned.dat"
pin=(taskset -c 0-3)
declare -A pinned
# pinned_run KEY RUNS OUTPUT COMMAND...: the median wall time into pinned[KEY].
pinned_run() {
  local key=$1 runs=$2 output=$3
  shift 3
  if "$build/bench/run_probe" "$runs" "$output" "${pin[@]}" "$@" >"$work/pinned.txt"; then
    read_probe <"$work/pinned.txt"
    pinned[$key]=${probe[wall_ms_median]}
  else
    problem "$key: $* failed"
  fi
}
if ! command -v taskset >/dev/null; then
  problem "taskset (util-linux) is missing: nothing pinned was measured"
elif "$build/bench/make_large_file" "$data" "$n" t2; then
  pinned_run cores 3 "$work/cores.json" "$program" "${program_args[@]}" --format json "$data"
  pinned_run one 3 "$work/one.json" "$program" "${program_args[@]}" --threads 1 --format json "$data"
  "$program" "${program_args[@]}" --format csv "$data" >"$work/pinned.csv" || problem "the CSV run failed"
  if ((have_r)); then
    pinned_run scan 1 "$work/r_scan.txt" Rscript bench/r/analysis.R "$data" "$work/pinned.csv"
    if Rscript -e 'library(data.table)' >/dev/null 2>&1; then
      pinned_run fread 1 "$work/r_fread.txt" Rscript bench/r/analysis.R "$data" "$work/pinned.csv" --fread
    else
      echo "  R with fread: not measured (r-cran-data.table is not installed)"
    fi
  fi
  if taskset -c 0 "$build/bench/floor_probe" "$data" 3 >"$work/floor.txt"; then
    read_figures <"$work/floor.txt"
    pinned[floor]=${figure[floor_ms]}
    echo "  floor on one thread: ${figure[floor_ms]} ms (from_chars ${figure[read_ms]}, errors ${figure[errors_ms]}," \
      "radix sorts ${figure[sort_ms]}, sums ${figure[sums_ms]})"
  else
    problem "the floor probe failed"
  fi
  printf '  program on 4 cores %s ms, on one thread %s ms; R with scan %s ms, with fread %s ms\n' \
    "${pinned[cores]:-?}" "${pinned[one]:-?}" "${pinned[scan]:-not measured}" "${pinned[fread]:-not measured}"
  # The same bits on every thread count, and on 2 pinned cores.
  for threads in 2 3 7 15; do
    "$program" "${program_args[@]}" --threads "$threads" --format json "$data" | cmp -s - "$work/one.json" ||
      problem "$threads threads: the JSON differs from one thread's"
  done
  taskset -c 0-1 "$program" "${program_args[@]}" --format json "$data" | cmp -s - "$work/one.json" ||
    problem "2 pinned cores: the JSON differs from one thread's"
  cmp -s "$work/cores.json" "$work/one.json" || problem "4 pinned cores: the JSON differs from one thread's"
  echo "  the JSON of 1, 2, 3, 7, 15 threads, 4 and 2 pinned cores compared byte for byte"
  # New pages: every first touch counted on 4 KiB pages, from 10^6 to 10^7.
  small="$work/t2_small.dat"
  "$build/bench/make_large_file" "$small" 1000000 t2
  "$build/bench/run_probe" --small-pages 1 /dev/null "$program" "${program_args[@]}" --format json "$small" >"$work/np.txt"
  read_probe <"$work/np.txt"
  small_kb=${probe[new_pages_kb]:-0}
  "$build/bench/run_probe" --small-pages 1 /dev/null "$program" "${program_args[@]}" --format json "$data" >"$work/np.txt"
  read_probe <"$work/np.txt"
  new_pages=$(awk -v a="$small_kb" -v b="${probe[new_pages_kb]:-0}" 'BEGIN { printf "%.1f", (b - a) * 1024 / 9e6 }')
  # The reader on one thread: the fast path against the slow path alone, and compressed data.
  gzip -1 -c "$data" >"$data.gz"
  command -v zstd >/dev/null && zstd -q -c "$data" >"$data.zst"
  declare -A reading
  for kind in plain slow gz zst; do
    file=$data argument=()
    [[ $kind == gz || $kind == zst ]] && file=$data.$kind
    [[ $kind == slow ]] && argument=(slow)
    [[ -f $file ]] || continue
    if "${pin[@]}" "$build/bench/read_probe" "$file" 1 3 "${argument[@]}" >"$work/read.txt"; then
      read_figures <"$work/read.txt"
      reading[$kind]=${figure[fastest_ms]}
    else
      problem "read_probe $kind failed"
    fi
  done
  echo "  reading on one thread: ${reading[plain]:-?} ms (every line by the slow path ${reading[slow]:-?} ms)," \
    "gzip ${reading[gz]:-?} ms, zstd ${reading[zst]:-not measured} ms"
  echo
  echo "Goals:"
  pinned_ratio() {
    local label=$1 fast=${pinned[$2]:-} slow=${pinned[$3]:-} budget=$4
    if [[ -z $fast || -z $slow ]]; then
      echo "  $label: not measured"
      return 0
    fi
    verdict "$label" "$(awk -v f="$fast" -v s="$slow" 'BEGIN { printf "%.4f", f / s }')" "$budget" x
  }
  pinned_ratio "10^7, 4 pinned cores / R scan" cores scan 0.06
  pinned_ratio "10^7, 4 pinned cores / R fread" cores fread 0.12
  pinned_ratio "10^7, one thread / R scan" one scan 0.15
  pinned_ratio "10^7, one thread / the floor" one floor 1.6
  verdict "new pages per observation" "$new_pages" 24 B
  for kind in gz zst; do
    [[ -n ${reading[$kind]:-} ]] &&
      verdict "reading $kind / plain, one thread" \
        "$(awk -v c="${reading[$kind]}" -v p="${reading[plain]}" 'BEGIN { printf "%.3f", c / p }')" 1.3 x
  done
  rm -f "$data" "$data.gz" "$data.zst" "$small"
else
  problem "could not write $data"
fi

echo
echo "machine: $(nproc) cores, $(date -u '+%Y-%m-%d %H:%M UTC')"
if ((failed)); then
  echo "performance check FAILED"
  exit 1
fi
echo "performance check passed"
