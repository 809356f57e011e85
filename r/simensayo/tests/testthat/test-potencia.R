diseno <- list(txtNumGrupos = 2, txtNumCasos = 20, txtNumReplicas = 200, txtAbanonosGenerales = 0)

test_that("a power study returns the batch command's files value for value", {
  skip_sin_programa()
  p <- potencia(diseno, semilla = 3)
  expect_s3_class(p, "simensayo_potencia")
  expect_equal(nrow(p$resultados), 200)
  expect_type(p$resultados$replica, "integer")
  expect_type(p$resultados$estimacion, "double")
  expect_type(p$resultados$convergencia, "character")
  expect_true(all(is.na(p$resultados$motivo) | nzchar(p$resultados$motivo)))

  carpeta <- a_mano("potencia", "--semilla", "3", "--decimal", ".", "--sin-datos", "--resumen-csv", "resumen.csv",
                    "txtNumGrupos=2", "txtNumCasos=20", "txtNumReplicas=200", "txtAbanonosGenerales=0")
  expect_equal(attr(carpeta, "estado"), NULL)
  expect_mismos_valores(p$resultados, csv_a_mano(file.path(carpeta, "Potencia.csv")))
  expect_mismos_valores(p$resumen, csv_a_mano(file.path(carpeta, "resumen.csv")))
  expect_identical(p$texto, attr(carpeta, "salida"))
  expect_identical(readLines(file.path(carpeta, "Potencia.csv")), readLines(p$ficheros[["resultados"]]))

  expect_equal(p$diseno$txtNumCasos, 20)
  expect_equal(p$diseno$Mu, 8.34)
  expect_equal(attr(p$diseno, "opciones")$semilla, 3)
  expect_equal(attr(p$diseno, "opciones")$lectura, "punto")
})

test_that("numbers with decimals reach the program as the numbers they are", {
  skip_sin_programa()
  p <- potencia(list(txtNumGrupos = 2, txtNumCasos = 12, txtNumReplicas = 5, txtNumVisitas = 4, Mu = 1 / 3,
                     "txtEffectSize(1)" = 0.35, txtNivel = 0.1, txtSdvError = 2.52e0, chkModelMixte = TRUE),
                semilla = 8, datos = TRUE)
  a <- a_mano("potencia", "--semilla", "8", "--decimal", ".", "txtNumGrupos=2", "txtNumCasos=12",
              "txtNumReplicas=5", "txtNumVisitas=4", "Mu=0,33333333333333331", "txtEffectSize(1)=0,35",
              "txtNivel=0,1", "txtSdvError=2,52")
  expect_identical(readLines(p$ficheros[["resultados"]]), readLines(file.path(a, "Potencia.csv")))
  expect_identical(readLines(p$ficheros[["datos"]]), readLines(file.path(a, "Simulacion.txt")))
  expect_identical(p$diseno$Mu, 1 / 3)
  expect_equal(p$diseno[["txtEffectSize(1)"]], 0.35)
})

test_that("the pieces of a study sum to the whole study", {
  skip_sin_programa()
  entero <- potencia(list(txtNumGrupos = 3, txtNumCasos = 10, txtNumReplicas = 6), semilla = 4)
  a <- potencia(list(txtNumGrupos = 3, txtNumCasos = 10, txtNumReplicas = 6), semilla = 4, replicas = c(1, 3))
  b <- potencia(list(txtNumGrupos = 3, txtNumCasos = 10, txtNumReplicas = 6), semilla = 4, replicas = c(4, 6))
  expect_mismos_valores(rbind(a$resultados, b$resultados), entero$resultados)
  suma <- resumen_potencia(c(a$ficheros[["resultados"]], b$ficheros[["resultados"]]))
  expect_mismos_valores(suma, entero$resumen)
  expect_identical(suma$comparacion, entero$resumen$comparacion)
  expect_false(identical(resumen_potencia(entero$ficheros[["resultados"]], nivel = 0.5)$potencia,
                         entero$resumen$potencia))
})

test_that("a study without a seed draws one and says which", {
  skip_sin_programa()
  expect_message(p <- potencia(list(txtNumCasos = 4, txtNumReplicas = 1, txtNumGrupos = 2)), "semilla [0-9]+")
  expect_true(attr(p$diseno, "opciones")$semilla > 0)
})

test_that("its plot draws the power of every comparison", {
  skip_sin_programa()
  p <- potencia(list(txtNumGrupos = 3, txtNumCasos = 8, txtNumReplicas = 4), semilla = 2)
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_identical(plot(p), p)
  expect_output(print(p), "Potencia del dise")
})
