# errscope(by =) against the program's --by on the same file: every member
# of every group's record the same, in the same order, a failing group among
# good ones with its reason and a warning; observations without a group;
# and the print of a result in a knitted document.

sites_file <- tempfile(fileext = ".csv")
set.seed(5)
sites <- data.frame(
  site = sample(c("North", "7", "South West"), 80, replace = TRUE),
  standard = round(runif(80, 5, 60), 3)
)
sites$a <- round(sites$standard + rnorm(80, 0.4, 1.2), 3)
sites$b <- round(sites$standard * 1.01 + rnorm(80), 3)
sites <- rbind(sites[1:4, ], data.frame(site = "Tiny", standard = 10, a = 10.5, b = 9.75), sites[-(1:4), ])
sites$a[c(7, 30)] <- NA
write.csv(sites, sites_file, row.names = FALSE)

test_that("by gives the program's --by records, a failing group among them", {
  args <- program_args("standard", c("a", "b"),
    agreement = TRUE, na.action = "omit", options = c("--by", "site")
  )
  run <- run_program(c(args, "--format", "json", "-q", sites_file))
  expect_identical(run$status, 3L)
  json <- jsonlite::fromJSON(run$out, simplifyVector = FALSE)
  expect_warning(
    fits <- errscope("standard", c("a", "b"),
      data = sites, agreement = TRUE, na.action = "omit", by = "site"
    ),
    "group 'Tiny': An analysis needs at least 3 observations"
  )
  expect_s3_class(fits, "errscope_groups")
  expect_identical(names(fits), unique(sites$site))
  records <- unlist(lapply(fits, function(group) unname(group)), recursive = FALSE)
  expect_length(records, length(json))
  for (k in seq_along(json)) {
    # The data frame's rows are the file's lines less its heading.
    expect_same_members(records[[k]], lines_as_rows(json[[k]], 1))
  }
  tiny <- which(vapply(json, function(j) identical(j$group, "Tiny"), TRUE))
  expect_length(tiny, 2)
  expect_identical(records[[tiny[1]]]$failure, json[[tiny[1]]]$failure)
  expect_match(records[[tiny[1]]]$failure, "group \"Tiny\" has 1")
  frame <- as.data.frame(fits)
  expect_identical(nrow(frame), length(json))
  expect_identical(frame$group, vapply(json, `[[`, "", "group"))
})

test_that("a vector of groups, one missing, stops or is left out", {
  groups <- ifelse(sites$site == "Tiny", NA, sites$site)
  expect_error(
    errscope(sites$standard, sites$b, by = groups),
    "A group is missing: the group \"by\" at row 5", class = "errscope_input_error"
  )
  fits <- errscope(sites$standard, sites$b, by = groups, na.action = "omit")
  expect_identical(names(fits), unique(groups[!is.na(groups)]))
  expect_identical(fits[[1]]$warnings, "1 observation without a group left out: row 5")
  expect_error(errscope(sites$standard, sites$b, by = c(0.1 + 0.2, 0.3)[rep(1:2, 41)][1:81]), "give them as texts")
})

test_that("a result printed in a knitted document is its rows", {
  skip_if_not_installed("knitr")
  fit <- errscope("volume", "predicted", data = trees)
  source <- tempfile(fileext = ".Rmd")
  writeLines(c("```{r}", "fit", "```"), source)
  output <- knitr::knit(source, tempfile(fileext = ".md"), quiet = TRUE, envir = environment())
  knitted <- readLines(output, encoding = "UTF-8")
  shown <- paste("##", capture.output(print(fit)))
  shown <- sub(" +$", "", shown)
  expect_true(all(shown %in% sub(" +$", "", knitted)))
  expect_true(any(grepl("^## Bias +2.680645", knitted)))
})
