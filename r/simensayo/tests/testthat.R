library(testthat)
library(simensayo)

test_check("simensayo")
