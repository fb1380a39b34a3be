# The data files in this folder as R 4.2 writes them, made once with
#   Rscript write_fixtures.R
# R is not needed to run the tests.
write.csv(head(trees, 8), "trees_write_csv.csv")
write.csv2(head(trees, 8), "trees_write_csv2.csv")
write.table(head(trees, 8), "trees_tab.txt", sep = "\t", row.names = FALSE)
write.csv(head(airquality, 10), "airquality_write_csv.csv", row.names = FALSE)
write.csv(iris[c(1:3, 51:53, 101:103), ], "iris_write_csv.csv", row.names = FALSE)
