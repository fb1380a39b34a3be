# The methods of "errscope" objects.  Each reads what the library made (the
# result screen's rows, the CSV row, the schema's paths and meanings): no
# member is named here.

print.errscope <- function(x, ...) {
  cat(attr(x, "errscope")$screen)
  invisible(x)
}

as.data.frame.errscope <- function(x, row.names = NULL, optional = FALSE,
                                   ...) {
  frame <- list2DF(attr(x, "errscope")$row, nrow = 1)
  if (!is.null(row.names)) row.names(frame) <- row.names
  frame
}

# The members present (those of an absent group left out), each with its
# path, type, value and meaning.
present_members <- function(x) {
  schema <- result_schema()
  values <- lapply(schema$path, member_at, x = x)
  present <- !vapply(values, is.null, TRUE)
  list(
    path = schema$path[present],
    type = schema$type[present],
    value = values[present],
    meaning = schema$meaning[present]
  )
}

summary.errscope <- function(object, ...) {
  members <- present_members(object)
  frame <- data.frame(member = members$path, type = members$type)
  frame$value <- members$value
  frame$meaning <- members$meaning
  structure(frame, class = c("summary.errscope", "data.frame"))
}

# One line per member: its path, its value (numbers to `digits` significant
# digits, an interval in brackets) and its meaning.
print.summary.errscope <- function(x, digits = 7, ...) {
  shown <- mapply(shown_value, x$value, x$type,
    MoreArgs = list(digits = digits)
  )
  lines <- sprintf("%s  %s  %s\n", format(x$member), format(shown), x$meaning)
  cat(lines, sep = "")
  invisible(x)
}

shown_value <- function(value, type, digits) {
  text <- if (is.numeric(value)) {
    vapply(value, format, "", digits = digits)
  } else {
    as.character(value)
  }
  if (type == "intervals" && !is.list(value)) return("NA")
  if (type == "intervals") {
    pairs <- vapply(value, shown_value, "", type = "interval", digits = digits)
    return(paste(pairs, collapse = " "))
  }
  text[is.na(value)] <- "NA"
  if (type == "interval") {
    paste0("[", text[1], ", ", text[2], "]")
  } else {
    paste(text, collapse = " ")
  }
}

# One row per number of the result: a number or a count as its estimate, an
# interval as its bounds; none for a member that is not defined (NA).
tidy.errscope <- function(x, ...) {
  members <- present_members(x)
  defined <- !vapply(members$value, function(v) all(is.na(unlist(v))), TRUE)
  numeric <- members$type %in% c("number", "whole", "interval") & defined
  interval <- members$type[numeric] == "interval"
  first <- vapply(members$value[numeric], `[`, 0, 1)
  last <- vapply(members$value[numeric], function(v) v[length(v)], 0)
  data.frame(
    term = members$path[numeric],
    estimate = ifelse(interval, NA_real_, first),
    conf.low = ifelse(interval, first, NA_real_),
    conf.high = ifelse(interval, last, NA_real_),
    meaning = members$meaning[numeric]
  )
}

glance.errscope <- function(x, ...) {
  as.data.frame(x)
}

# The figure: the analysis run again on the series kept, with the agreement
# measures whose lines it draws, drawn by the figure module as a PNG of the
# current device's size and shown on the device.
plot.errscope <- function(x, ...) {
  document <- figure_document(x, grDevices::dev.size("px"), sys.call())
  grid::grid.newpage()
  grid::grid.raster(png::readPNG(document))
  invisible(x)
}

# The figure's PNG document, `size` pixels wide and high (within the sizes
# the figure's layout is made for).
figure_document <- function(x, size, call = NULL) {
  kept <- attr(x, "errscope")
  answer <- .Call(
    errscope_figure, kept$series, kept$options, as.double(size),
    figure_module_places()
  )
  answered(answer, call)$figure
}

# Where the figure module is looked for: the option errscope.figure_module,
# then the copy installed with the package.
figure_module_places <- function() {
  places <- c(
    getOption("errscope.figure_module", ""),
    system.file("figure", "errscope-figure.so", package = "errscope")
  )
  places[places != ""]
}

# A grouped analysis: each group's result screen in turn, and one data frame
# of every group's rows.
print.errscope_groups <- function(x, ...) {
  for (group in x) {
    if (inherits(group, "errscope")) print(group) else lapply(group, print)
  }
  invisible(x)
}

as.data.frame.errscope_groups <- function(x, row.names = NULL,
                                          optional = FALSE, ...) {
  each <- lapply(x, function(group) {
    if (inherits(group, "errscope")) group <- list(group)
    do.call(rbind, lapply(group, as.data.frame))
  })
  frame <- do.call(rbind, each)
  row.names(frame) <- row.names
  frame
}
