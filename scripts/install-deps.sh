#!/usr/bin/env bash
# Installs the Debian packages that are missing for one purpose:
#   install-deps.sh run    what building and running the program needs
#   install-deps.sh test   that, and what the tests, benchmarks, fuzzing and the
#                          Python and R packages need
#   install-deps.sh bench  that, and R (with data.table's fread and pcaPP's
#                          Kendall tau), the references bench/run.sh times the
#                          command line against, and the zstd tool that writes
#                          its compressed files
#   install-deps.sh fixtures  the test packages, and mpmath and R for the
#                          scripts of tools/fixtures (run by hand, once), which
#                          computed the tests' reference values
# As root it runs apt-get; otherwise it prints the command to run and fails.
set -euo pipefail

purpose=${1:-test}

# Building the program: the command line's option parser, JSON writer and
# figure (cairo, with a font for its labels) come with it, Boost.Math for
# the exact quantiles of double precision and of the agreement measures, and
# zlib and libzstd for data files compressed with gzip or zstd, nettle for
# the SHA-256 of the file a report names.
run_packages=(cmake g++ make pkg-config libncurses-dev libcli11-dev nlohmann-json3-dev libcairo2-dev fonts-dejavu-core libboost-math-dev zlib1g-dev libzstd-dev nettle-dev)
# The test suite, the benchmarks, the table generator and the fuzz targets;
# the report's tests render it in headless Chromium, read the PDF it prints
# back (poppler-utils) and validate it (tidy).
test_packages=(libgtest-dev libgmock-dev libbenchmark-dev tmux clang libclang-rt-14-dev libexpat1-dev chromium poppler-utils tidy)
# The Python package and its tests: Debian's interpreter, its headers, pybind11,
# numpy and pandas.
python_packages=(python3-dev pybind11-dev python3-numpy python3-pandas)
# The R package, built and tested by make test: R with its headers, Rcpp, the
# figure's PNG read back for the device (png), the tests (testthat, jsonlite),
# the tidy and glance methods (generics) and a knitted document's print
# (knitr).
r_packages=(r-base-dev r-cran-rcpp r-cran-png r-cran-testthat r-cran-jsonlite r-cran-generics r-cran-knitr)
# The references of the benchmarks at size (R with data.table's fread and
# pcaPP's fast Kendall tau), and the tool that compresses their files.
bench_packages=(r-base-core r-cran-data.table r-cran-pcapp zstd)
# The independent computations behind the tests' fixtures.
fixture_packages=(python3-mpmath r-base-core)

case $purpose in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}" "${python_packages[@]}" "${r_packages[@]}") ;;
  bench) packages=("${run_packages[@]}" "${test_packages[@]}" "${python_packages[@]}" "${r_packages[@]}" "${bench_packages[@]}") ;;
  fixtures) packages=("${run_packages[@]}" "${test_packages[@]}" "${fixture_packages[@]}") ;;
  *) echo "usage: $0 run|test|bench|fixtures" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

if [[ $(id -u) -eq 0 ]]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "Missing packages: ${missing[*]}" >&2
  echo "Install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
