# Shared by the R package's tests: the package as the build installed it
# (ERRSCOPE_R_LIBRARY), the built program (ERRSCOPE_BINARY) run on the same
# data, and the comparison of an "errscope" object with the program's JSON.
library(errscope, lib.loc = Sys.getenv("ERRSCOPE_R_LIBRARY"))

source_dir <- Sys.getenv("ERRSCOPE_SOURCE_DIR")
trees_file <- file.path(source_dir, "examples", "trees.csv")
trees <- read.csv(trees_file)

# The program's run (in the folder `dir`): its exit status, standard output
# and standard error.
run_program <- function(args, dir = ".") {
  out <- tempfile()
  err <- tempfile()
  here <- setwd(dir)
  on.exit(setwd(here))
  program <- Sys.getenv("ERRSCOPE_BINARY")
  status <- system2(program, shQuote(args), stdout = out, stderr = err)
  text <- function(path) {
    paste(readLines(path, warn = FALSE, encoding = "UTF-8"), collapse = "\n")
  }
  list(status = status, out = text(out), err = text(err))
}

# The program's analyses of `file` as JSON read by jsonlite, one list per
# analysis.
program_json <- function(file, args) {
  run <- run_program(c(args, "--format", "json", "-q", file))
  if (run$status != 0) stop("the program failed: ", run$err)
  json <- jsonlite::fromJSON(run$out, simplifyVector = FALSE)
  if (is.null(names(json))) json else list(json)
}

# The message the program gives for a failure, without its "errscope: ".
program_failure <- function(file, args) {
  run <- run_program(c(args, "-q", file))
  if (run$status != 1) stop("the program did not fail with status 1: ", run$err)
  sub("^errscope: ", "", run$err)
}

# The program's arguments for what errscope() was given: the values as
# their binary numbers (--binary-values), as errscope() takes a data frame's
# doubles, not the decimals the file writes.
program_args <- function(standard, tested, precision = "double",
                         agreement = FALSE, na.action = "fail",
                         options = character(), names = NULL) {
  c(
    "-s", standard, "-t", paste(tested, collapse = ","),
    "--precision", precision, "--binary-values",
    if (agreement) "--agreement",
    if (na.action == "omit") c("--missing", "skip"),
    if (!is.null(names)) c("--names", paste(names, collapse = ",")),
    options
  )
}

# Each double rounded to single (C's conversion, by writeBin) and back.
as_single <- function(x) {
  x <- as.double(x)
  readBin(writeBin(x, raw(), size = 4), "double", size = 4, n = length(x))
}

# The values of one member the same: numbers to the bit in double precision
# (the sign of a zero too); in single precision, where the JSON gives the
# shortest decimal of the float, the same float, and R's number that float
# itself or (the menus' levels, which the result holds as they read) the
# decimal the JSON shows.
same_values <- function(r, json, single) {
  if (length(r) != length(json)) return(FALSE)
  if (length(json) == 0) return(TRUE)
  if (!is.numeric(json)) return(identical(r, json))
  if (!is.double(r)) return(FALSE)
  bits <- function(x, y) identical(x, y, num.eq = FALSE)
  if (!single) return(bits(as.double(json), r))
  float <- as_single(json)
  bits(as_single(r), float) && (bits(r, float) || bits(r, as.double(json)))
}

# The program's JSON with its file lines as the rows of a data frame read
# from a file with `heading` lines before its data.
lines_as_rows <- function(json, heading) {
  for (group in c("left_out", "percent_left_out")) {
    lines <- json[[group]]$first_lines
    json[[group]]$first_lines <- lapply(lines, function(line) line - heading)
  }
  json
}

# Where an "errscope" object and the program's JSON of the same analysis
# differ: the same names in the same order at every level, null as NA (or
# NULL for a group left out as a whole), the same values.  `skip` names the
# paths not compared.
member_mismatches <- function(r, json, single, skip = character(),
                              path = "") {
  if (path %in% skip) return(character())
  if (is.null(json)) {
    null <- is.null(r) || (is.atomic(r) && length(r) > 0 && all(is.na(r)))
    if (null) return(character())
    return(paste(path, "is", toString(r), "not null"))
  }
  if (is.list(json) && !is.null(names(json))) {
    if (!is.list(r) || !identical(names(r), names(json))) {
      return(paste(
        path, "holds", toString(names(r)), "not", toString(names(json))
      ))
    }
    return(unlist(lapply(names(json), function(key) {
      inner <- sub("^\\.", "", paste0(path, ".", key))
      member_mismatches(r[[key]], json[[key]], single, skip, inner)
    })))
  }
  values <- if (is.list(json)) unlist(json) else json
  if (is.null(values)) values <- vector(typeof(r), 0)
  if (same_values(r, values, single)) return(character())
  paste(path, "is", toString(r), "not", toString(values))
}

expect_same_members <- function(r, json, single = FALSE, skip = "file") {
  mismatches <- member_mismatches(unclass(r), json, single, skip)
  message <- paste(c("members differ:", mismatches), collapse = "\n  ")
  expect(length(mismatches) == 0, message)
  invisible(r)
}

# An object's members alone: the nested list, without what is kept beside it.
members_of <- function(fit) {
  members <- unclass(fit)
  attr(members, "errscope") <- NULL
  members
}
