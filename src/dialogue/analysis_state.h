#pragma once
// The one program-wide record of values.  Created empty (numbers 0, texts
// empty, arrays absent) by RunProgram and passed by reference to every stage.
#include <cstdint>
#include <string>

#include "core/arrays.h"
#include "stats/accuracy_measures.h"

namespace errscope {

struct AnalysisState {
  // Data file (file dialogue and loader)
  std::string DataFileName;   // as shown: the typed name in upper case
  std::string DataFileTyped;  // as typed: the name every reading opens
  float FieldCount = 0;
  float RowCount = 0;
  TextArray FieldNames;
  SingleMatrix DataMatrix;

  // Field selection and levels
  float StandardField = 0;
  float TestedField = 0;
  float DegreesOfFreedom = 0;
  float TailProbability = 0;
  float TValue = 0;
  std::string Answer;

  // Per-observation series
  SingleArray RowBuffer;
  SingleArray StandardValues;
  SingleArray TestedValues;
  SingleArray AbsoluteErrors;
  SingleArray RelativeErrors;
  SingleArray WorkErrors;
  SingleArray NormalScores;

  // Normality test
  float ProgressRow = 0;
  float CorrelationR = 0;
  float AbsoluteR = 0;
  float RelativeR = 0;
  SingleMatrix NormalityTable;
  float NormalityLevelChoice = 0;
  float NearestTableRow = 0;
  float CriticalR = 0;
  std::string AbsoluteNonNormal;
  std::string RelativeNonNormal;
  // A series whose values are all equal has no correlation coefficient; it is
  // treated by normal theory and reported as "No spread".
  bool AbsoluteNoSpread = false;
  bool RelativeNoSpread = false;

  // Results of the series under analysis (bias, standard deviation and the
  // two half-widths), and the copies kept for the absolute and the percent
  // errors.
  AccuracyMeasures SeriesResults;
  AccuracyMeasures AbsoluteResults;
  AccuracyMeasures RelativeResults;

  // Tolerance interval and the report
  float ToleranceFactor = 0;
  std::int16_t ToleranceConfidenceChoice = 0;
  std::int16_t ToleranceProportionChoice = 0;
  std::string ToleranceConfidenceText;
  std::string ToleranceProportionText;
  std::string AbsoluteNormality;
  std::string RelativeNormality;
  float AbsoluteMeanSquareError = 0;
  float RelativeMeanSquareError = 0;
};

}  // namespace errscope
