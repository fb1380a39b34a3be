// The package's entry points, called from R with .Call: each reads its
// arguments, asks the library and hands back an R value (or a failure value
// that the R code raises).  Worker threads of the analysis never touch R: no
// progress callback is given, and every R object is made on the calling
// thread after the analysis has returned.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/analyse.h"
#include "analysis/analyse_groups.h"
#include "drawing/figure_module.h"
#include "drawing/figure_request.h"
#include "results/screen_document.h"
#include "boundary.h"
#include "call_arguments.h"
#include "result_values.h"

#include <R_ext/Rdynload.h>

namespace errscope::r {

namespace {

std::string Address(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

RValue AnalysisValue(const Analysis& analysis) {
  RValue read;
  read.kind = RValue::Kind::Texts;
  read.texts = {Address(analysis.standardRead), Address(analysis.testedRead)};
  RValue value = RValue::List();
  value.add("result", ResultObject(analysis.result));
  value.add("row", ResultRow(analysis.result));
  value.add("screen", RValue::Text(ScreenDocument({&analysis.result, 1})));
  value.add("read", std::move(read));
  return value;
}

RValue Analyses(SEXP series, SEXP options) {
  const SeriesArguments arguments = SeriesOf(series);
  std::vector<std::uint32_t> subjects;
  const std::vector<Analysis> analyses = Analyse(arguments.standard, arguments.tested, OptionsOf(options, subjects));
  RValue all = RValue::List();
  for (const Analysis& analysis : analyses) all.add(analysis.result.tested.name, AnalysisValue(analysis));
  RValue answer = RValue::List();
  answer.add("analyses", std::move(all));
  return answer;
}

// One list per group, in the order first seen: its name, whether it
// failed, its rows (from 1) and its analyses by tested series.
RValue GroupedAnalyses(SEXP series, SEXP options, SEXP by) {
  const SeriesArguments arguments = SeriesOf(series);
  const GroupArguments groups = GroupsOf(by);
  const Grouping grouping{groups.by, groups.groups.groupOf, groups.groups.names};
  std::vector<std::uint32_t> subjects;
  const AnalysisOptions chosen = OptionsOf(options, subjects);
  RValue all = RValue::List();
  AnalyseGroups(arguments.standard, arguments.tested, grouping, chosen, {}, [&](GroupAnalyses& group) {
    RValue one = RValue::List();
    one.add("failed", RValue::Truth(group.failed ? TRUE : FALSE));
    RValue rows;
    rows.kind = RValue::Kind::Numbers;
    for (const std::size_t i : group.observations) rows.numbers.push_back(static_cast<double>(i + 1));
    one.add("rows", std::move(rows));
    RValue analyses = RValue::List();
    for (const Analysis& analysis : group.analyses) analyses.add(analysis.result.tested.name, AnalysisValue(analysis));
    one.add("analyses", std::move(analyses));
    all.add(groups.groups.names[group.group], std::move(one));
  });
  RValue answer = RValue::List();
  answer.add("groups", std::move(all));
  return answer;
}

std::vector<std::string> TextsOf(SEXP texts) {
  std::vector<std::string> out;
  if (TYPEOF(texts) != STRSXP) return out;
  for (R_xlen_t k = 0; k < XLENGTH(texts); ++k)
    if (STRING_ELT(texts, k) != NA_STRING) out.emplace_back(CHAR(STRING_ELT(texts, k)));
  return out;
}

// The size asked for (the device's, in pixels), within the sizes the
// figure's layout is made for.
FigureSize FittedSize(SEXP size) {
  const auto side = [&](R_xlen_t k, int smallest) {
    const double asked = TYPEOF(size) == REALSXP && XLENGTH(size) == 2 ? REAL(size)[k] : 0;
    if (!(asked >= smallest)) return smallest;
    return static_cast<int>(std::min<double>(asked, ERRSCOPE_FIGURE_LARGEST_SIDE));
  };
  return {side(0, ERRSCOPE_FIGURE_SMALLEST_WIDTH), side(1, ERRSCOPE_FIGURE_SMALLEST_HEIGHT)};
}

// The figure of the one tested series as a PNG document, drawn by the
// figure module from the first of `places` that holds it.  It draws the
// agreement measures' lines, so they are measured, as the command line does.
RValue Figure(SEXP series, SEXP options, SEXP size, SEXP places) {
  const FigureModule module = FigureModule::Load(TextsOf(places));
  const SeriesArguments arguments = SeriesOf(series);
  std::vector<std::uint32_t> subjects;
  AnalysisOptions o = OptionsOf(options, subjects);
  o.keepSeries = true;
  o.agreement = true;
  const std::vector<Analysis> analyses = Analyse(arguments.standard, arguments.tested, o);
  const FigureRequest request = FigureRequestFor(analyses.front(), FittedSize(size), ErrscopeFigurePng);
  RValue answer = RValue::List();
  answer.add("figure", RValue::Bytes(module.draw(request.view())));
  return answer;
}

}  // namespace

}  // namespace errscope::r

extern "C" {

SEXP errscope_analyse(SEXP series, SEXP options) {
  BEGIN_RCPP
  return errscope::r::Guarded([&] { return errscope::r::Analyses(series, options); });
  END_RCPP
}

SEXP errscope_analyse_groups(SEXP series, SEXP options, SEXP by) {
  BEGIN_RCPP
  return errscope::r::Guarded([&] { return errscope::r::GroupedAnalyses(series, options, by); });
  END_RCPP
}

SEXP errscope_figure(SEXP series, SEXP options, SEXP size, SEXP places) {
  BEGIN_RCPP
  return errscope::r::Guarded([&] { return errscope::r::Figure(series, options, size, places); });
  END_RCPP
}

SEXP errscope_schema() {
  BEGIN_RCPP
  return errscope::r::Guarded([] { return errscope::r::SchemaDescription(); });
  END_RCPP
}

// Where a double vector's values lie, as the analysis reports the address it
// read ("%p"): for the test that the input is not copied.
SEXP errscope_values_address(SEXP values) {
  BEGIN_RCPP
  if (TYPEOF(values) != REALSXP) return R_NilValue;
  return Rf_mkString(errscope::r::Address(REAL(values)).c_str());
  END_RCPP
}

}  // extern "C"

namespace {

// R's registration takes every entry point as one function type; the cast
// goes through void (*)(), the type that stands for any function.
template <typename Function>
DL_FUNC Entry(Function* function) {
  return reinterpret_cast<DL_FUNC>(reinterpret_cast<void (*)()>(function));
}

const R_CallMethodDef CallEntries[] = {
    {"errscope_analyse", Entry(&errscope_analyse), 2},
    {"errscope_analyse_groups", Entry(&errscope_analyse_groups), 3},
    {"errscope_figure", Entry(&errscope_figure), 4},
    {"errscope_schema", Entry(&errscope_schema), 0},
    {"errscope_values_address", Entry(&errscope_values_address), 1},
    {nullptr, nullptr, 0}};

}  // namespace

extern "C" {

void R_init_errscope(DllInfo* dll) {
  R_registerRoutines(dll, nullptr, CallEntries, nullptr, nullptr);
  R_useDynamicSymbols(dll, FALSE);
}

}  // extern "C"
