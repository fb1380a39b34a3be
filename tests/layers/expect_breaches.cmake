# Runs the layer check on the planted tree and fails unless it refuses every
# planted breach, and only those.
#   cmake -DCHECK=<check_layers.cmake> -DPLANTED=<planted folder> -P expect_breaches.cmake
execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PLANTED} -P ${CHECK}
                RESULT_VARIABLE status ERROR_VARIABLE report OUTPUT_VARIABLE report_out)
if(status EQUAL 0)
  message(FATAL_ERROR "The layer check accepted the planted breaches.")
endif()
set(expected
  "stats/kernel_that_draws.cpp: stats may not include"
  "datafile/reader_that_sorts.cpp: datafile may not include"
  "dialogue/stage_that_sorts.cpp: dialogue may not include"
  "cli/output_that_looks_up.cpp: cli may not include"
  "cli/output_that_prompts.cpp: cli may not include #include \"console/console.h\""
  "report/report_that_prompts.cpp: report may not include"
  "cli/output_that_draws.cpp: only the figure layer may include #include <cairo.h>"
  "cli/output_that_draws.cpp: cli may reach the figure only through figure/figure_api.h, not #include \"figure/figure_layout.h\"")
foreach(breach ${expected})
  string(FIND "${report}" "${breach}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "The layer check missed: ${breach}\n${report}")
  endif()
endforeach()
foreach(allowed "screen/screen.h" "#include \"figure/figure_api.h\"")
  string(FIND "${report}" "${allowed}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "The layer check refused ${allowed} in the command line:\n${report}")
  endif()
endforeach()
message(STATUS "Every planted breach was refused.")
