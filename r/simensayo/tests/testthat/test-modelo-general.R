test_that("the data file comes back as a data frame, or as its path", {
  skip_sin_programa()
  diseno <- list(txtNumReplicas = 2, txtNumCasos = 5, txtNumGrupos = 2, txtAbanonosGenerales = 30,
                 chkEfectosIndependientes = TRUE)
  d <- modelo_general(diseno, semilla = 1)
  a <- a_mano("modelo-general", "--semilla", "1", "--formato", "csv", "txtBaseDatos=datos.csv",
              "txtNumReplicas=2", "txtNumCasos=5", "txtNumGrupos=2", "txtAbanonosGenerales=30",
              "chkEfectosIndependientes=1")
  esperado <- csv_a_mano(file.path(a, "datos.csv"))
  expect_mismos_valores(as.data.frame(d), esperado)
  expect_equal(nrow(d), 2 * 10 * 3)
  expect_true(anyNA(d$valor))
  expect_identical(readLines(attr(d, "fichero")), readLines(file.path(a, "datos.csv")))

  ruta <- modelo_general(diseno, semilla = 1, leer = FALSE)
  expect_identical(readLines(ruta), readLines(file.path(a, "datos.csv")))
})

test_that("the text file reads as the CSV file does", {
  skip_sin_programa()
  palabras <- list(txtNumReplicas = 1, txtNumCasos = 4, txtNumGrupos = 3, "txtEffectSize(1)" = 0.25)
  texto <- modelo_general(palabras, semilla = 9, formato = "texto")
  csv <- modelo_general(palabras, semilla = 9)
  expect_equal(texto$valor_variable, csv$valor, tolerance = 1e-6)
  expect_equal(texto$visita, csv$visita - 1L + min(texto$visita))
  expect_equal(nrow(texto), nrow(csv))
})

test_that("the program's warnings are R warnings", {
  skip_sin_programa()
  expect_warning(modelo_general(list(txtNumReplicas = 2, txtNumCasos = 2), semilla = 1),
                 "comparten los efectos de los pacientes")
})
