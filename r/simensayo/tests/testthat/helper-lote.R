# The batch command the tests run (SIMENSAYO_PROGRAMA, or the option), and
# the same command run by hand in a folder of its own, as a shell user runs it.

hay_programa <- function() nzchar(tryCatch(programa_simensayo(), error = function(e) ""))

skip_sin_programa <- function() skip_if_not(hay_programa(), "sin simensayo-lote (SIMENSAYO_PROGRAMA)")

# Runs simensayo-lote with the words in a new folder; the folder, with the
# exit status and stdout as attributes.
a_mano <- function(...) {
  carpeta <- tempfile("a-mano")
  dir.create(carpeta)
  anterior <- setwd(carpeta)
  on.exit(setwd(anterior))
  salida <- suppressWarnings(system2(programa_simensayo(), shQuote(c(...)), stdout = TRUE, stderr = FALSE))
  structure(normalizePath(carpeta), estado = attr(salida, "status"), salida = salida)
}

# A CSV file of the program as plain R reads it, each column as R guesses.
csv_a_mano <- function(fichero) read.csv(fichero, na.strings = "", stringsAsFactors = FALSE)

# Equal column by column and value for value, whatever the storage of a
# whole-number column or of a column without values (read.csv makes it
# logical; the package, of the column's type).
expect_mismos_valores <- function(obtenido, esperado) {
  expect_identical(names(obtenido), names(esperado))
  expect_identical(nrow(obtenido), nrow(esperado))
  for (n in names(esperado)) {
    a <- obtenido[[n]]
    b <- esperado[[n]]
    if (is.numeric(a) && is.numeric(b)) {
      a <- as.double(a)
      b <- as.double(b)
    }
    if (all(is.na(a)) && all(is.na(b))) {
      a <- is.na(a)
      b <- is.na(b)
    }
    expect_identical(a, b, label = n)
  }
}
