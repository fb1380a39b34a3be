# The command line's analysis of one standard and one tested field written
# in R, for bench/run.sh to time against the built program on the same file:
# the errors standard - tested and in percent of the standard; for each
# series its sort (radix), its correlation with the normal scores of
# Filliben's plotting positions (qnorm), the trimmed mean (a tenth cut from
# each end) and the jackknife standard deviation; and the t value (qt).
#
#   Rscript analysis.R FILE [CSV]            the jackknife from centred sums:
#       leave-one-out sums of squares Q - n/(n-1)*d^2, all vectorised
#   Rscript analysis.R FILE --literal        the jackknife as the dialogue
#       defines it: n passes, each the SD of the other n - 1 errors
#   Rscript analysis.R FILE [CSV] --fread    the file read by data.table's
#       fread (on its own threads) instead of scan
#
# With CSV (the program's --format csv output for the same file) the results
# are compared with the program's and the largest relative difference is
# printed as "largest_relative_difference X".
args <- commandArgs(trailingOnly = TRUE)
with_fread <- "--fread" %in% args
args <- args[args != "--fread"]
columns <- if (with_fread) {
  as.list(data.table::fread(args[1], header = FALSE, colClasses = "numeric"))
} else {
  scan(args[1], what = list(0, 0), quiet = TRUE)
}
literal <- length(args) > 1 && args[2] == "--literal"
standard <- columns[[1]]
tested <- columns[[2]]
n <- length(standard)
absolute <- standard - tested
percent <- absolute / standard * 100
lowest <- -expm1(log(0.5) / n)
positions <- c(lowest, (seq_len(n - 2) + 1 - 0.3175) / (n + 0.365), 1 - lowest)
scores <- qnorm(positions)
t_value <- qt(0.975, n - 1)

jackknife_sd <- function(sorted) {
  if (literal) {
    s <- sd(sorted)
    leave_one_out <- vapply(seq_len(n), function(j) sd(sorted[-j]), 0)
  } else {
    deviations <- sorted - mean(sorted)
    q <- sum(deviations^2)
    s <- sqrt(q / (n - 1))
    leave_one_out <- sqrt((q - n / (n - 1) * deviations^2) / (n - 2))
  }
  mean(n * s - (n - 1) * leave_one_out)
}

measure <- function(errors) {
  sorted <- sort(errors, method = "radix")
  c(correlation = cor(sorted, scores), trimmed_mean = mean(sorted, trim = 0.1),
    jackknife_sd = jackknife_sd(sorted))
}

result <- rbind(absolute = measure(absolute), percent = measure(percent))
print(result, digits = 10)
cat("t", format(t_value, digits = 10), "\n")

if (length(args) > 1 && !literal) {
  program <- read.csv(args[2])
  relative <- function(a, b) abs(a - b) / abs(b)
  differences <- c(relative(program$t_value, t_value))
  for (series in c("absolute", "percent")) {
    differences <- c(differences,
                     relative(program[[paste0(series, "_correlation")]], result[series, "correlation"]),
                     # The program's bias has the sign of tested - standard.
                     relative(-program[[paste0(series, "_bias")]], result[series, "trimmed_mean"]),
                     relative(program[[paste0(series, "_standard_deviation")]], result[series, "jackknife_sd"]))
  }
  cat("largest_relative_difference", format(max(differences), digits = 3), "\n")
}
