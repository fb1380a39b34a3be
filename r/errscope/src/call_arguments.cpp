#include "call_arguments.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include <Rcpp.h>

#include "analysis/agreement.h"
#include "analysis/failure.h"

namespace errscope::r {

namespace {

// The addresses of the vectors' values, taken where an R error could only
// come from materialising an ALTREP vector: under unwind protection, with
// nothing inside that throws.
std::vector<const double*> ValuesOf(const std::vector<SEXP>& vectors) {
  std::vector<const double*> values(vectors.size());
  struct Job {
    const std::vector<SEXP>* vectors;
    std::vector<const double*>* values;
  } job{&vectors, &values};
  Rcpp::unwindProtect(
      [](void* data) -> SEXP {
        const Job& j = *static_cast<const Job*>(data);
        for (std::size_t k = 0; k < j.vectors->size(); ++k) (*j.values)[k] = REAL((*j.vectors)[k]);
        return R_NilValue;
      },
      &job);
  return values;
}

[[noreturn]] void Unexpected(const std::string& what) {
  throw std::invalid_argument("internal error: the R code passed " + what);
}

// The element `name` of a named list (R's API only reads here; nothing is
// allocated).
SEXP Element(SEXP list, const char* name) {
  SEXP names = Rf_getAttrib(list, R_NamesSymbol);
  if (TYPEOF(list) != VECSXP || TYPEOF(names) != STRSXP) Unexpected(std::string("no list holding ") + name);
  for (R_xlen_t k = 0; k < XLENGTH(list); ++k)
    if (std::string_view(CHAR(STRING_ELT(names, k))) == name) return VECTOR_ELT(list, k);
  Unexpected(std::string("no ") + name);
}

double Number(SEXP list, const char* name) {
  SEXP v = Element(list, name);
  if (TYPEOF(v) != REALSXP || XLENGTH(v) != 1) Unexpected(std::string(name) + " not as one double");
  return REAL(v)[0];
}

bool Truth(SEXP list, const char* name) {
  SEXP v = Element(list, name);
  if (TYPEOF(v) != LGLSXP || XLENGTH(v) != 1 || LOGICAL(v)[0] == NA_LOGICAL)
    Unexpected(std::string(name) + " not as one truth");
  return LOGICAL(v)[0] == TRUE;
}

std::string Text(SEXP list, const char* name) {
  SEXP v = Element(list, name);
  if (TYPEOF(v) != STRSXP || XLENGTH(v) != 1 || STRING_ELT(v, 0) == NA_STRING)
    Unexpected(std::string(name) + " not as one string");
  return CHAR(STRING_ELT(v, 0));  // the R code passes UTF-8 (enc2utf8)
}

}  // namespace

SeriesArguments SeriesOf(SEXP series) {
  if (TYPEOF(series) != VECSXP || XLENGTH(series) < 2) Unexpected("no standard and tested series");
  std::vector<SEXP> vectors;
  std::vector<FieldLabel> labels;
  for (R_xlen_t k = 0; k < XLENGTH(series); ++k) {
    SEXP one = VECTOR_ELT(series, k);
    SEXP values = Element(one, "values");
    if (TYPEOF(values) != REALSXP) Unexpected("a series not as doubles");
    vectors.push_back(values);
    labels.push_back({static_cast<int>(Number(one, "field")), Text(one, "name")});
  }
  const std::vector<const double*> values = ValuesOf(vectors);
  const auto named = [&](std::size_t k) {
    return NamedSeries{labels[k], std::span<const double>(values[k], static_cast<std::size_t>(XLENGTH(vectors[k])))};
  };
  SeriesArguments arguments{named(0), {}};
  for (std::size_t k = 1; k < vectors.size(); ++k) arguments.tested.push_back(named(k));
  return arguments;
}

AnalysisOptions OptionsOf(SEXP options, std::vector<std::uint32_t>& subjects) {
  AnalysisOptions o;
  const std::string precision = Text(options, "precision");
  if (precision == PrecisionName(Precision::Single))
    o.precision = Precision::Single;
  else if (precision == PrecisionName(Precision::Double))
    o.precision = Precision::Double;
  else
    Unexpected("the precision " + precision);
  o.normalityLevel = Number(options, "normality_level");
  o.twoSidedLevel = Number(options, "level");
  o.confidence = Number(options, "confidence");
  o.proportion = Number(options, "proportion");
  o.agreement = Truth(options, "agreement");
  o.demingRatio = Number(options, "deming_ratio");
  SEXP levels = Element(options, "decision_levels");
  if (TYPEOF(levels) != REALSXP) Unexpected("decision_levels not as doubles");
  o.regressions.decisionLevels.assign(REAL(levels), REAL(levels) + XLENGTH(levels));
  const double resamples = Number(options, "bootstrap"), seed = Number(options, "seed");
  // Whole numbers from 0 (the R code checks), the library their limits: one
  // beyond them stays beyond when converted.
  if (!(resamples >= 0 && seed >= 0)) Unexpected("bootstrap or seed below 0");
  o.regressions.bootstrapResamples = resamples > 1e15 ? static_cast<std::size_t>(1e15) : static_cast<std::size_t>(resamples);
  o.regressions.bootstrapSeed = seed >= 1.8e19 ? ~std::uint64_t{0} : static_cast<std::uint64_t>(seed);
  o.regressions.deming = Text(options, "deming") == "weighted" ? DemingWeighting::Weighted : DemingWeighting::Unweighted;
  o.missing = Truth(options, "omit") ? MissingValueRule::Skip : MissingValueRule::Stop;
  const double threads = Number(options, "threads");
  if (!(threads >= 0 && threads <= 4294967295.0)) Unexpected("threads out of range");
  o.threads = static_cast<unsigned>(threads);
  o.keepSeries = false;
  const auto choice = [&](const char* name, auto named) {
    const auto value = named(Text(options, name));
    if (!value) Unexpected(std::string("the ") + name + " " + Text(options, name));
    return *value;
  };
  o.difference = choice("difference", &DifferenceScaleNamed);
  o.against = choice("against", &DifferenceReferenceNamed);
  o.replicates = choice("replicates", &ReplicateModelNamed);
  SEXP subject = Element(options, "subject");
  if (subject != R_NilValue) {
    if (TYPEOF(subject) != INTSXP) Unexpected("the subjects not as integers");
    const int* codes = INTEGER(subject);
    subjects.assign(codes, codes + XLENGTH(subject));
    o.subjects = subjects;
  }
  return o;
}

GroupArguments GroupsOf(SEXP by) {
  SEXP texts = Element(by, "texts");
  if (TYPEOF(texts) != STRSXP) Unexpected("the groups not as texts");
  GroupArguments arguments{{static_cast<int>(Number(by, "field")), Text(by, "name")}, {}};
  arguments.groups = NumberGroups(static_cast<std::size_t>(XLENGTH(texts)), [&](std::size_t i) -> std::optional<std::string_view> {
    SEXP text = STRING_ELT(texts, static_cast<R_xlen_t>(i));
    if (text == NA_STRING) return std::nullopt;
    return CHAR(text);
  });
  return arguments;
}

}  // namespace errscope::r
