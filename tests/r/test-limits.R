# The limits of agreement's choices through the package: the scale and the
# level as the command line's --difference and --against give them, and
# repeated measurements by subject (a column, or a vector of labels of any
# kind) on Bland and Altman's (2007, table 1) ejection fraction data.

ejection <- data.frame(
  subject = rep(1:12, c(5, 4, 6, 5, 6, 4, 4, 6, 3, 5, 6, 6)),
  rv = c(
    7.83, 7.42, 7.89, 7.12, 7.88, 6.16, 7.26, 6.71, 6.54, 4.75, 5.24, 4.86,
    4.78, 6.05, 5.42, 4.21, 3.61, 3.72, 3.87, 3.92, 3.13, 2.98, 2.85, 3.17,
    3.09, 3.12, 5.92, 6.42, 5.92, 6.27, 7.13, 6.62, 6.58, 6.93, 4.54, 4.81,
    5.11, 5.29, 5.39, 5.57, 4.48, 4.92, 3.97, 4.22, 4.65, 4.74, 4.44, 4.5,
    6.78, 6.07, 6.52, 6.42, 6.41, 5.76, 5.06, 4.72, 4.9, 4.8, 4.9, 5.1
  ),
  ic = c(
    6.57, 5.62, 6.9, 6.57, 6.35, 4.06, 4.29, 4.26, 4.09, 4.71, 5.5, 5.08,
    5.02, 6.01, 5.67, 4.14, 4.2, 4.61, 4.68, 5.04, 3.03, 2.86, 2.77, 2.46,
    2.32, 2.43, 5.9, 5.81, 5.7, 5.76, 5.09, 4.63, 4.61, 5.09, 4.72, 4.61,
    4.36, 4.2, 4.36, 4.2, 3.17, 3.12, 2.96, 4.35, 4.62, 3.16, 3.53, 3.53,
    7.2, 6.09, 7.0, 7.1, 7.4, 6.8, 4.5, 4.2, 3.8, 3.8, 4.2, 4.5
  )
)

test_that("a column and labels of any kind give the same repeated measures", {
  by_column <- errscope("ic", "rv", data = ejection, agreement = TRUE,
                        subject = "subject")
  limits <- by_column$agreement$repeated_measures
  expect_identical(c(limits$subjects, limits$pairs), c(12, 60))
  expect_equal(limits$bias, 0.6021667, tolerance = 1e-7)  # Bland and Altman
  expect_equal(limits$standard_deviation, 0.99062408, tolerance = 1e-7)
  labels <- paste("patient", ejection$subject * 7 %% 13)
  by_labels <- errscope(ejection$ic, ejection$rv, agreement = TRUE,
                        subject = labels)
  expect_identical(by_labels$agreement$repeated_measures, limits)
  fixed <- errscope("ic", "rv", data = ejection, agreement = TRUE,
                    subject = "subject", replicates = "fixed"
  )
  expect_identical(fixed$agreement$repeated_measures$replicates, "fixed")
  expect_equal(fixed$agreement$repeated_measures$bias, 0.7092, tolerance = 1e-4)
  expect_error(
    errscope("ic", "rv", data = ejection, agreement = TRUE, subject = 1:3),
    "The subjects differ in length from the series",
    class = "errscope_input_error"
  )
  expect_error(
    errscope(ejection$ic, ejection$rv, agreement = TRUE,
             subject = c(NA, ejection$subject[-1])),
    "a subject is missing"
  )
})

test_that("the scale and the level give the program's JSON", {
  file <- tempfile(fileext = ".csv")
  utils::write.csv(ejection, file, row.names = FALSE)
  frame <- utils::read.csv(file)
  for (choice in list(c("percent", "mean"), c("ratio", "standard"))) {
    fit <- errscope("ic", "rv", data = frame, agreement = TRUE,
                    difference = choice[1], against = choice[2])
    json <- program_json(file, c("-s", "ic", "-t", "rv", "--agreement", "--binary-values",
                                 "--difference", choice[1],
                                 "--against", choice[2]))[[1]]
    expect_identical(fit$agreement$limits_of_agreement$scale, choice[1])
    expect_identical(fit$agreement$against, choice[2])
    expect_same_members(fit, json)
  }
})
