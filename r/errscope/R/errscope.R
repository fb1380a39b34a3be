# errscope(): the analysis of a standard against one or more tested series,
# by ERRSCOPE's library.  This file turns R's arguments into the library's
# and its answer into "errscope" objects; every rule about the values (the
# menus' levels, missing values, the minimum of observations) is the
# library's, and so is every message it refuses with.

errscope <- function(standard, tested, data = NULL, precision = "double",
                     normality_level = .05, level = .05, confidence = .95,
                     proportion = .95, agreement = FALSE, deming_ratio = 1,
                     na.action = c("fail", "omit"), threads = NULL,
                     decision_levels = numeric(0), bootstrap = 0, seed = 1,
                     deming = c("unweighted", "weighted"),
                     difference = "absolute", against = "standard",
                     subject = NULL, replicates = "varying", by = NULL) {
  call <- sys.call()
  precision <- match.arg(precision, c("double", "single"))
  difference <- match.arg(difference, c("absolute", "percent", "ratio"))
  against <- match.arg(against, c("standard", "mean"))
  replicates <- match.arg(replicates, c("varying", "fixed"))
  na.action <- match.arg(na.action)
  deming <- match.arg(deming)
  if (!is.numeric(decision_levels)) refuse("`decision_levels` must be numbers")
  series <- if (is.null(data)) {
    vector_series(standard, tested)
  } else {
    column_series(data, standard, tested)
  }
  several <- if (is.null(data)) is.list(tested) else length(tested) > 1
  options <- list(
    precision = precision,
    normality_level = one_number(normality_level, "normality_level"),
    level = one_number(level, "level"),
    confidence = one_number(confidence, "confidence"),
    proportion = one_number(proportion, "proportion"),
    agreement = one_truth(agreement, "agreement"),
    deming_ratio = one_number(deming_ratio, "deming_ratio"),
    omit = na.action == "omit",
    threads = thread_count(threads),
    decision_levels = as.double(decision_levels),
    bootstrap = whole_number(bootstrap, "bootstrap"),
    seed = whole_number(seed, "seed"),
    deming = deming,
    difference = difference,
    against = against,
    replicates = replicates,
    subject = subject_numbers(subject, data)
  )
  if (!is.null(by)) {
    groups <- group_texts(by, data, length(series[[1]]$values))
    return(grouped(series, options, groups, several, call))
  }
  answer <- answered(.Call(errscope_analyse, series, options), call)
  results <- lapply(seq_along(answer$analyses), function(k) {
    new_errscope(answer$analyses[[k]], series[c(1, k + 1)], options)
  })
  names(results) <- names(answer$analyses)
  if (several) results else results[[1]]
}

# The groups as the library takes them: one text per observation (NA: no
# group), from a vector or, with a data frame, one of its columns.  A
# factor's groups are its labels; numbers are written as R writes them,
# refused where two different numbers would read alike.
group_texts <- function(by, data, n) {
  field <- 0
  name <- "by"
  values <- by
  if (!is.null(data) && length(by) == 1 && n != 1) {
    position <- column_position(data, by)
    if (is.na(position)) refuse("`data` has no column ", deparse(by), " (the groups)")
    field <- position
    name <- names(data)[position]
    values <- data[[position]]
  }
  if (!is.atomic(values) || length(values) != n) {
    refuse("`by` must give one group per observation (", n, ")")
  }
  texts <- as.character(values)
  if (is.double(values)) {
    given <- !is.na(values)
    if (length(unique(texts[given])) != length(unique(values[given]))) {
      refuse("`by` holds numbers that differ beyond the digits R writes; give them as texts")
    }
  }
  list(texts = enc2utf8(texts), field = as.double(field), name = enc2utf8(name))
}

# One result per group (a list of them, by tested series, for several), in
# the order first seen, named by the groups; a group that failed is a result
# whose `failure` says why, and a warning names it.
grouped <- function(series, options, groups, several, call) {
  answer <- answered(.Call(errscope_analyse_groups, series, options, groups), call)
  results <- lapply(answer$groups, function(group) {
    rows <- group$rows
    own <- lapply(series, function(s) {
      s$values <- s$values[rows]
      s
    })
    one <- lapply(seq_along(group$analyses), function(k) {
      new_errscope(group$analyses[[k]], own[c(1, k + 1)], options)
    })
    names(one) <- names(group$analyses)
    if (several) one else one[[1]]
  })
  names(results) <- names(answer$groups)
  failed <- names(answer$groups)[vapply(answer$groups, `[[`, TRUE, "failed")]
  if (length(failed) > 0) {
    reasons <- vapply(failed, function(g) {
      first <- results[[g]]
      if (several) first <- first[[1]]
      paste0("group '", g, "': ", first$failure)
    }, "")
    warning(paste(reasons, collapse = "\n"), call. = FALSE)
  }
  structure(results, class = "errscope_groups")
}

refuse <- function(...) stop(..., call. = FALSE)

# The subjects' labels (a vector beside the series, or with `data` the name
# or position of its column) as numbers from 0 in the order they first
# appear; NULL: no subjects.
subject_numbers <- function(subject, data) {
  if (is.null(subject)) return(NULL)
  if (!is.null(data) && length(subject) == 1) {
    position <- column_position(data, subject)
    if (is.na(position)) {
      refuse("`data` has no column ", deparse(subject), " (the subject)")
    }
    subject <- data[[position]]
  }
  if (!is.atomic(subject)) refuse("`subject` must be a vector of labels")
  if (anyNA(subject)) refuse("a subject is missing (NA)")
  match(subject, unique(subject)) - 1L
}

one_number <- function(value, name) {
  if (!is.numeric(value) || length(value) != 1) {
    refuse("`", name, "` must be one number")
  }
  as.double(value)
}

whole_number <- function(value, name) {
  whole <- is.numeric(value) && length(value) == 1 && !is.na(value) &&
    value == round(value) && value >= 0
  if (!whole) refuse("`", name, "` must be a whole number from 0")
  as.double(value)
}

one_truth <- function(value, name) {
  if (!isTRUE(value) && !isFALSE(value)) {
    refuse("`", name, "` must be TRUE or FALSE")
  }
  value
}

# NULL or 0: one per core (the library's rule); the library refuses too many.
thread_count <- function(threads) {
  if (is.null(threads)) return(0)
  whole <- is.numeric(threads) && length(threads) == 1 && !is.na(threads) &&
    threads == round(threads) && threads >= 0 &&
    threads <= .Machine$integer.max
  if (!whole) {
    refuse(
      "`threads` must be a whole number of threads ",
      "(0 or NULL: one per core)"
    )
  }
  as.double(threads)
}

# A series as the library takes it: its values (doubles, read in place), its
# field (0: none) and its name.
series_of <- function(values, field, name, what) {
  if (!is.numeric(values)) refuse(what, " is not numeric")
  if (!is.double(values)) values <- as.double(values)  # integers, once
  list(values = values, field = as.double(field), name = enc2utf8(name))
}

# Bare vectors: no field, the names "standard" and "tested" (a list of tested
# vectors: its names, or "tested" and the position where it has none).  The
# standard first, as in every list of series.
vector_series <- function(standard, tested) {
  if (!is.list(tested)) {
    return(list(
      series_of(standard, 0, "standard", "`standard`"),
      series_of(tested, 0, "tested", "`tested`")
    ))
  }
  if (length(tested) == 0) refuse("`tested` holds no series")
  given <- names(tested)
  tested_names <- paste0("tested", seq_along(tested))
  if (!is.null(given)) {
    named <- !is.na(given) & given != ""
    tested_names[named] <- given[named]
  }
  c(
    list(series_of(standard, 0, "standard", "`standard`")),
    lapply(seq_along(tested), function(k) {
      what <- paste0("`tested` series '", tested_names[k], "'")
      series_of(tested[[k]], 0, tested_names[k], what)
    })
  )
}

# Columns of a data frame, by name or position: the field is the column's
# position, the name its name.
column_series <- function(data, standard, tested) {
  if (!is.data.frame(data)) refuse("`data` must be a data frame")
  if (length(standard) != 1) refuse("`standard` must name one column")
  if (length(tested) == 0) refuse("`tested` names no column")
  column <- function(which, role) {
    position <- column_position(data, which)
    if (is.na(position)) {
      refuse("`data` has no column ", deparse(which), " (the ", role, ")")
    }
    name <- names(data)[position]
    series_of(data[[position]], position, name, paste0("column '", name, "'"))
  }
  c(
    list(column(standard, "standard")),
    lapply(tested, column, role = "tested")
  )
}

column_position <- function(data, which) {
  if (is.character(which) && !is.na(which)) return(match(which, names(data)))
  in_range <- is.numeric(which) && !is.na(which) && which == round(which) &&
    which >= 1 && which <= length(data)
  if (in_range) as.integer(which) else NA_integer_
}

# The library's answer, or its failure raised as an R error of the classes
# "errscope_<kind>_error" and "errscope_error", with the command line's
# message.
answered <- function(answer, call) {
  failure <- answer$failure
  if (is.null(failure)) return(answer)
  classes <- c(
    paste0("errscope_", failure$kind, "_error"), "errscope_error",
    "error", "condition"
  )
  stop(structure(
    class = classes,
    list(message = failure$message, call = call)
  ))
}

# An "errscope" object: the result's members as the JSON names and nests
# them; kept beside them, the CSV row, the result screen's rows, the
# addresses the analysis read, and the series and options the figure
# analyses again.
new_errscope <- function(analysis, series, options) {
  structure(
    analysis$result,
    class = "errscope",
    errscope = list(
      row = analysis$row,
      screen = analysis$screen,
      read = analysis$read,
      series = series,
      options = options
    )
  )
}

# What the package needs of the result's schema (each JSON member's path,
# type and meaning), asked of the library once.
schema_cache <- new.env(parent = emptyenv())
result_schema <- function() {
  if (is.null(schema_cache$schema)) {
    schema_cache$schema <- answered(.Call(errscope_schema), NULL)
  }
  schema_cache$schema
}

# The member at a JSON path ("absolute.bias"); NULL inside a group that is
# absent.
member_at <- function(x, path) {
  for (key in strsplit(path, ".", fixed = TRUE)[[1]]) {
    if (!is.list(x) || is.null(x[[key]])) return(NULL)
    x <- x[[key]]
  }
  x
}

# Where a double vector's values lie, written as the analysis writes the
# addresses it read: for the test that the input is not copied.
values_address <- function(values) {
  .Call(errscope_values_address, values)
}
