\name{errscope}
\alias{errscope}
\title{How accurately a tested variable reproduces a standard}
\description{
  The analysis of ERRSCOPE's command line, by its library: the errors
  standard \eqn{-} tested of each observation, in the units of the data and
  in percent of the standard; a probability-plot correlation normality
  test; normal-theory measures (or a trimmed mean and a jackknife standard
  deviation when the errors are not normal); the bias, its confidence
  interval, a prediction and a tolerance interval, the mean square error;
  and on request the agreement measures.  Every number is the command
  line's, to the bit.
}
\usage{
errscope(standard, tested, data = NULL, precision = "double",
         normality_level = .05, level = .05, confidence = .95,
         proportion = .95, agreement = FALSE, deming_ratio = 1,
         na.action = c("fail", "omit"), threads = NULL,
         decision_levels = numeric(0), bootstrap = 0, seed = 1,
         deming = c("unweighted", "weighted"),
         difference = "absolute", against = "standard",
         subject = NULL, replicates = "varying", by = NULL)
}
\arguments{
  \item{standard}{the standard: a numeric vector, or with \code{data} the
    name or position of one of its columns.}
  \item{tested}{the tested values: a numeric vector or a list of them, or
    with \code{data} the names or positions of one or more columns.}
  \item{data}{a data frame holding the columns, or \code{NULL}.}
  \item{precision}{\code{"double"}, the accurate arithmetic (compensated
    sums, exact quantiles), or \code{"single"}, the interactive dialogue's
    arithmetic to the bit.}
  \item{normality_level}{the normality test's level: one of 0, .005, .01,
    .025, .05, .10, .25, .50, .75, .90, .95, .975, .99, .995.}
  \item{level}{the two-sided probability level of the intervals; 0 or less
    gives .05.}
  \item{confidence}{the tolerance interval's confidence: .75, .90, .95 or
    .99.}
  \item{proportion}{the tolerance interval's proportion: .75, .90, .95, .99
    or .999.}
  \item{agreement}{whether to measure the agreement of the differences
    tested \eqn{-} standard with the standard: proportional bias,
    heteroscedasticity, limits of agreement, concordance, Deming and
    Passing-Bablok regression.}
  \item{deming_ratio}{the Deming regression's ratio of the standard's error
    variance to the tested method's.}
  \item{na.action}{what an \code{NA} or \code{NaN} value means:
    \code{"fail"} stops the analysis with an error naming its row,
    \code{"omit"} leaves its observation out of every analysis of the call
    (the result's \code{left_out} member says which rows).}
  \item{threads}{the threads the analysis runs on, the calling one
    included; \code{NULL} or 0 gives one per core.  The results have the
    same bits for every number of threads.}
  \item{decision_levels}{levels of the standard at which each regression's
    bias tested \eqn{-} standard is given with its interval (with
    \code{agreement}).}
  \item{bootstrap}{the bootstrap's resamples for BCa intervals (0: none;
    with \code{agreement}).}
  \item{seed}{the bootstrap's seed: the same seed gives the same intervals
    on every machine and number of threads.}
  \item{deming}{\code{"unweighted"}, Deming's regression, or
    \code{"weighted"}, Linnet's regression for errors proportional to the
    level.}
  \item{difference}{the limits of agreement's differences, as the command
    line's \code{--difference}: \code{"absolute"}, \code{"percent"} or
    \code{"ratio"}.}
  \item{against}{the level the differences are set against, as
    \code{--against}: \code{"standard"} or \code{"mean"} (of both methods).}
  \item{subject}{the subject of each observation, for the limits of
    agreement of repeated measurements
    (\code{fit$agreement$repeated_measures}): a vector of labels beside the
    series, or with \code{data} the name or position of its column;
    \code{NULL}, one pair per subject.}
  \item{replicates}{\code{"varying"}: a subject's true value may change
    between its pairs; \code{"fixed"}: one true value per subject.}
  \item{by}{\code{NULL}, or one analysis per group: a vector of one group
    per observation (texts, numbers, a factor or truth values; \code{NA}
    for none), or with \code{data} the name or position of a column.  The
    groups are analysed in the order first seen, each on its own
    observations alone, as the command line's \code{--by} does.}
}
\details{
  Double vectors are read in place, without a copy; integer vectors are
  converted to doubles once.  The analysis runs on threads of its own,
  which never call R.

  With \code{data}, each series is a column: its field is its position in
  the data frame and its name the column's name.  Bare vectors have no field
  (\code{NA}) and the names \code{"standard"} and \code{"tested"}; the
  vectors of a list of tested series take the list's names, or
  \code{"tested"} followed by their position where they have none.  The
  result's \code{file} is \code{NA}, and the rows of the values take the
  place of a file's lines (\code{left_out$first_lines} counts rows from 1).

  \code{precision = "single"} rounds each double once to single precision;
  the command line rounds the decimal text of its file once.  The two agree
  but for a value halfway between two floats, which may round to the other
  float.  The decimals of a data file with up to seven significant digits
  are never such values.

  The values are their binary numbers.  The command line decides ties,
  slopes and differences on a file's decimals written, unless given
  \code{--binary-values}, which gives the results of this function on the
  same data.

  A standard of 0 leaves its observation out of the percent errors only.
  The inputs must hold at least 3 observations (after those omitted).
}
\value{
  With \code{by}, a list of class \code{"errscope_groups"} named by the
  groups, each element what the call without \code{by} gives for the
  group's observations alone (its \code{group} and \code{by} members set);
  a group that could not be analysed (too few observations, a value
  refused) is a result whose \code{failure} says why and whose other
  results are \code{NA}, and a warning names it.  Its \code{print} shows
  each group's result screen, its \code{as.data.frame} one row per group
  and tested series.  An observation without a group stops the call with
  \code{na.action = "fail"} and is left out of every group with
  \code{"omit"}, which each result's warnings say.

  One tested series gives an object of class \code{"errscope"}; several
  tested columns, or a list of tested vectors, give a list of them, named
  by the tested series.  The object is a list with the names and nesting of
  the command line's JSON (\code{man errscope} lists every member):
  \code{fit$absolute$bias}, \code{fit$percent$verdict},
  \code{fit$agreement$concordance$rho}.  A number, a count or a field is a
  double; a text a string; a truth a logical; an interval two doubles
  (lower, upper).  Where the JSON has \code{null} the object has \code{NA};
  the agreement measures not asked for are \code{NULL}.  Its methods are
  described in \code{\link{print.errscope}}.
}
\section{Errors}{
  A failure of the analysis is an R error with the command line's message,
  of the classes \code{"errscope_input_error"} (values or options it cannot
  take), \code{"errscope_arithmetic_error"} (an overflow on these values) or
  \code{"errscope_resource_error"} (memory or threads ran out), each also of
  class \code{"errscope_error"}.
}
\examples{
trees <- read.csv(system.file("extdata", "trees.csv", package = "errscope"))
fit <- errscope("volume", "predicted", data = trees)
fit
fit$absolute$bias
errscope("volume", c("girth", "predicted"), data = trees, agreement = TRUE)
errscope(trees$volume, trees$predicted, precision = "single")$percent$bias
}
