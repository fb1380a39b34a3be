# The methods of an "errscope" object against the program's own outputs on
# the same data: print against the screen format, as.data.frame against the
# CSV, summary and tidy against the JSON, the figure against the program's.

fit <- errscope("volume", "predicted", data = trees, agreement = TRUE)
trees_args <- program_args("volume", "predicted", agreement = TRUE)

# The example under a short name: the program names its file on the screen
# and in the figure's heading, where a long name would move what follows.
short <- tempfile()
dir.create(short)
file.copy(trees_file, short)

# The leaves of the program's JSON by path ("absolute.bias"), in order.
json_leaves <- function(json, path = "") {
  if (!is.list(json) || is.null(names(json))) return(setNames(list(json), path))
  do.call(c, lapply(names(json), function(key) {
    json_leaves(json[[key]], sub("^\\.", "", paste0(path, ".", key)))
  }))
}

test_that("print shows the program's result screen and what follows it", {
  run <- run_program(c(trees_args, "-q", "trees.csv"), short)
  expected <- strsplit(run$out, "\n")[[1]]
  shown <- capture.output(print(fit))
  expect_length(shown, length(expected))
  # An analysis of a data frame names no file.
  file_row <- grep("^File = ", expected)
  expect_identical(substring(shown[file_row], 25), substring(expected[file_row], 25))
  expect_identical(shown[-file_row], expected[-file_row])
})

# A cell of the program's CSV as the R value of its column.
same_cell <- function(value, cell, single) {
  if (is.na(value)) return(cell == "")
  if (is.numeric(value)) return(same_values(value, as.numeric(cell), single))
  if (is.logical(value)) return(cell == if (value) "TRUE" else "FALSE")
  identical(value, cell)
}

test_that("as.data.frame gives the program's CSV columns and cells", {
  gaps <- data.frame(
    a = c(1.5, 2.25, NA, 4, 5.75, 7, 8.5),
    b = c(1.75, 2, 3, 4.5, NA, 7.25, 8)
  )
  gaps_file <- tempfile(fileext = ".dat")
  write.table(gaps, gaps_file, row.names = FALSE, col.names = FALSE)
  runs <- list(
    list(fit = fit, file = trees_file, args = trees_args, single = FALSE),
    list(
      fit = errscope("a", "b",
        data = gaps, precision = "single", na.action = "omit"
      ),
      file = gaps_file, single = TRUE,
      args = program_args("a", "b", "single",
        na.action = "omit", names = c("a", "b")
      )
    )
  )
  for (run in runs) {
    program <- run_program(c(run$args, "--format", "csv", "-q", run$file))
    csv <- read.csv(
      text = program$out, colClasses = "character", check.names = FALSE,
      na.strings = character()
    )
    frame <- as.data.frame(run$fit)
    expect_identical(names(frame), names(csv))
    expect_identical(nrow(frame), 1L)
    for (column in setdiff(names(csv), "file")) {
      value <- frame[[column]]
      cell <- csv[[column]]
      expect(
        same_cell(value, cell, run$single),
        paste0(column, ": ", format(value), " in R, \"", cell, "\" in the CSV")
      )
    }
  }
})

# The members of the program's JSON: its leaves but the groups null as a
# whole (the groups of a grouped run), which summary leaves out.
json_members <- function(json) {
  leaves <- json_leaves(json)
  leaves[names(leaves) %in% errscope:::result_schema()$path]
}

test_that("summary lists every member of the JSON, its value and meaning", {
  leaves <- json_members(program_json(trees_file, trees_args)[[1]])
  members <- summary(fit)
  expect_identical(members$member, names(leaves))
  expect_true(all(nchar(members$meaning) > 0))
  for (k in seq_along(leaves)[-1]) {  # the file apart
    value <- if (is.list(leaves[[k]])) unlist(leaves[[k]]) else leaves[[k]]
    # A null of the JSON is NA in the object, an interval's two bounds NA.
    same <- if (is.null(value)) {
      all(is.na(members$value[[k]]))
    } else {
      same_values(members$value[[k]], value, FALSE)
    }
    expect(same, paste(members$member[k], "differs"))
  }
  printed <- capture.output(print(members))
  expect_length(printed, length(leaves))
  expect_match(
    printed[grep("^agreement.concordance.interval ", printed)],
    "\\[0.9512459, 0.986364\\] +its interval from Fisher's z$"
  )
})

test_that("tidy has a row per number of the JSON, glance the CSV's row", {
  skip_if_not_installed("generics")
  leaves <- json_members(program_json(trees_file, trees_args)[[1]])
  # The numbers, counts and intervals of the schema that the data define
  # (a null of the JSON has no row).
  members <- summary(fit)
  numeric <- members$member[members$type %in% c("number", "whole", "interval")]
  numeric <- Filter(function(m) length(unlist(leaves[[m]])) > 0, numeric)
  rows <- generics::tidy(fit)
  expect_identical(rows$term, numeric)
  for (k in seq_along(numeric)) {
    value <- as.double(unlist(leaves[[numeric[k]]]))
    interval <- members$type[members$member == numeric[k]] == "interval"
    shown <- if (interval) {
      c(rows$conf.low[k], rows$conf.high[k])
    } else {
      rows$estimate[k]
    }
    expect(same_values(shown, value, FALSE), paste(rows$term[k], "differs"))
  }
  expect_identical(generics::glance(fit), as.data.frame(fit))
})

test_that("plot shows the program's figure on the current device", {
  device_file <- tempfile(fileext = ".png")
  grDevices::png(device_file, width = 1000, height = 750)
  plot(fit)
  grDevices::dev.off()
  program_file <- tempfile(fileext = ".png")
  args <- c("-q", "--plot", program_file, "--plot-size", "1000x750")
  run <- run_program(c(trees_args, args, "trees.csv"), short)
  expect_identical(run$status, 0L)
  shown <- png::readPNG(device_file)[, , 1:3]
  drawn <- png::readPNG(program_file)[, , 1:3]
  expect_identical(dim(shown), dim(drawn))
  # Only the heading differs, where the program's names the data file.
  differing_rows <- which(apply(shown != drawn, 1, any))
  expect_gt(length(differing_rows), 0)
  expect_lt(max(differing_rows), 0.05 * nrow(drawn))
})
