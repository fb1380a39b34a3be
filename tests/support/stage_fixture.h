#pragma once
// The fixture of the stage tests: a console over scripted answers and a
// scripted clock, the AnalysisState the stages share, and a private directory
// for data files.
//
//   StageFixture f("3\n3\n");                 // the typed answers
//   f.putWorkErrors({1, 2, 10});              // a stage's input in the state
//   SelectToleranceFactor(f.state, f.console);
//   f.row(1), f.terminal.waits, f.terminal.progressRows, f.clock.readings ...
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dialogue/analysis_state.h"
#include "dialogue/file_dialogue.h"
#include "support/analysis_states.h"
#include "support/fatal_message.h"
#include "support/in_directory.h"
#include "support/scripted_console.h"
#include "support/temp_dir.h"

namespace errscope::testing {

class StageFixture : public ScriptedConsole {
 public:
  explicit StageFixture(std::string answers = {}) : ScriptedConsole(std::move(answers)) {}

  // The state right after the field selection on a data file holding `text`:
  // file, counts and field numbers put, the per-observation arrays created.
  void putChosenFields(std::string_view text, float rows, float fields, float standard, float tested) {
    putDataFile(state, dir.write("data.dat", text), rows, fields);
    chooseFields(state, standard, tested);
    createSeriesArrays(state);
    beginResult(state);
  }

  // The input of the stages that work on one series (its correlation, its
  // accuracy measures): the sorted series in WorkErrors 1..n, NormalScores
  // created, RowCount n and the default level.
  void putWorkErrors(const std::vector<float>& sorted) {
    state.RowCount = static_cast<float>(sorted.size());
    beginResult(state);
    putDefaultLevel(state);
    putSeries(state.WorkErrors, sorted);
    state.NormalScores.create(state.RowCount);
  }

  // The input of the normality stage: both sorted error series, RowCount n,
  // and WorkErrors and NormalScores created.
  void putErrorSeries(const std::vector<float>& absolute, const std::vector<float>& relative) {
    state.RowCount = static_cast<float>(absolute.size());
    beginResult(state);
    putSeries(state.AbsoluteErrors, absolute);
    putSeries(state.RelativeErrors, relative);
    state.WorkErrors.create(state.RowCount);
    state.NormalScores.create(state.RowCount);
  }

  // Runs the data file dialogue and load (LoadDataFile) on the answers, with
  // typed file names relative to `directory`; returns the message of the
  // fatal error that ended it, empty when none did.
  std::string loadDataFileIn(const std::filesystem::path& directory) {
    InDirectory here(directory);
    return fatalMessageOf([this] { (void)LoadDataFile(state, console); });
  }

  AnalysisState state;
  TempDir dir;
};

}  // namespace errscope::testing
