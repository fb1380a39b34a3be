#pragma once
// The arguments of the R functions as the library takes them.  The R code has
// checked their types and lengths; the library checks their values (menus,
// levels, threads) and refuses with the command line's messages.
#include <cstdint>
#include <vector>

#include "analysis/analyse.h"
#include "analysis/analyse_groups.h"

#include <Rinternals.h>

namespace errscope::r {

// The standard and the tested series: `series` is a list of lists, each
// with `values` (a double vector, read in place), `field` (its column, 0:
// none) and `name` (UTF-8); the standard first.
struct SeriesArguments {
  NamedSeries standard;
  std::vector<NamedSeries> tested;
};
SeriesArguments SeriesOf(SEXP series);

// `options`: a list of precision ("single" or "double"), normality_level,
// level, confidence, proportion, agreement, deming_ratio, omit (NA values
// left out rather than refused), threads (0: one per core), difference,
// against, replicates (the library's words) and subject (NULL, or an
// integer vector of subject numbers from 0, copied into `subjects`, which
// the options then point into).
AnalysisOptions OptionsOf(SEXP options, std::vector<std::uint32_t>& subjects);

// `by`: a list of texts (a character vector, UTF-8, NA for a missing group),
// field (its column, 0: none) and name; the groups numbered by the library.
struct GroupArguments {
  FieldLabel by;
  NumberedGroups groups;
};
GroupArguments GroupsOf(SEXP by);

}  // namespace errscope::r
