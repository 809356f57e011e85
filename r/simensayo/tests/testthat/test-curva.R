diseno <- list(txtNumGrupos = 2, txtNumVisitas = 4, txtNumReplicas = 20, txtAbanonosGenerales = 0,
               txtTamanos = c(10, 30), "txtEffectSize(1)" = 0.8)

test_that("a sample-size search returns the curve, the answer and its summary", {
  skip_sin_programa()
  curva <- tamano_muestral(diseno, semilla = 5)
  a <- a_mano("tamano-muestral", "--semilla", "5", "--decimal", ".", "--resumen-csv", "resumen.csv",
              "txtNumGrupos=2", "txtNumVisitas=4", "txtNumReplicas=20", "txtAbanonosGenerales=0",
              "txtTamanos=10; 30", "txtEffectSize(1)=0,8")
  expect_mismos_valores(curva$curva, csv_a_mano(file.path(a, "CurvaPotencia.csv")))
  expect_mismos_valores(curva$resumen, csv_a_mano(file.path(a, "resumen.csv")))
  expect_identical(curva$texto, attr(a, "salida"))
  expect_identical(curva$respuesta$tipo, "encontrado")
  expect_true(curva$respuesta$tamano %in% curva$curva$tamano)
  fila <- curva$curva[curva$curva$tamano == curva$respuesta$tamano, ]
  expect_gte(fila$potencia_global, curva$objetivo)
  expect_equal(curva$objetivo, 0.8)
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_identical(plot(curva), curva)
})

test_that("a list whose sizes all fall short has no answer", {
  skip_sin_programa()
  corta <- tamano_muestral(modifyList(diseno, list(txtTamanos = c(2, 3), txtPotenciaObjetivo = 0.99)), semilla = 5)
  expect_identical(corta$respuesta$tipo, "ninguno")
  expect_true(is.na(corta$respuesta$tamano))
  grDevices::pdf(NULL)
  on.exit(grDevices::dev.off())
  expect_silent(plot(corta))
})
