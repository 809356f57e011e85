test_that("a saved design reads back and runs as the list it was made from", {
  skip_sin_programa()
  fichero <- tempfile(fileext = ".diseno")
  lista <- list(txtNumGrupos = 2, txtNumCasos = 9, txtNumReplicas = 3, Mu = 9.25, "txtEffectSize(1)" = -0.5,
                txtBaseDatos = " datos con blancos .txt")
  expect_identical(guardar_diseno(lista, fichero, semilla = 6), fichero)
  d <- leer_diseno(fichero)
  expect_s3_class(d, "simensayo_diseno")
  expect_identical(attr(d, "ventana"), "Form2")
  expect_equal(attr(d, "opciones")$semilla, 6)
  expect_equal(d$Mu, 9.25)
  expect_equal(d[["txtEffectSize(1)"]], -0.5)
  expect_identical(d$txtBaseDatos, " datos con blancos .txt")
  expect_identical(d$chkModelMixte, 1L)
  expect_identical(d$txtTamanos, "10; 20; 30; 40; 50; 60; 80; 100")

  desde_lista <- potencia(lista, semilla = 6)
  expect_mismos_valores(potencia(fichero)$resultados, desde_lista$resultados)
  d$txtNumCasos <- 10
  otro <- potencia(d)
  expect_equal(otro$diseno$txtNumCasos, 10)
  expect_mismos_valores(otro$resultados, potencia(modifyList(lista, list(txtNumCasos = 10)), semilla = 6)$resultados)
})

test_that("the controls of a window come with their defaults' types", {
  skip_sin_programa()
  k <- controles("potencia")
  expect_equal(k$Mu, 8.34)
  expect_equal(k$txtNivel, 0.05)
  expect_identical(k$chkModelMixte, 1L)
  expect_identical(k$txtBaseDatos, "Simulacion.txt")
  expect_true("txtEffectSize(1)" %in% names(k))
  expect_equal(controles("carga-viral")$txtFijaIntercept, 8.34)
})

test_that("the program's refusals and failures are R errors with its message", {
  skip_sin_programa()
  expect_error(potencia(list(Mu = "8,34")), "Mu='8,34' no es un n", class = "simensayo_error")
  expect_error(potencia(list(txtNumCasos = 2.5), semilla = 1), "txtNumCasos='2.5' no es un n\u00famero entero")
  expect_error(modelo_general(list(txtNumGrupos = 9, chkEfectosIndependientes = TRUE), semilla = 1),
               "como m\u00e1ximo 5", class = "simensayo_error")
  expect_error(potencia(list(txtNoExiste = 1)), "txtNoExiste")
  expect_error(potencia(list(1, 2)), "nombre de su control")
  expect_error(potencia(list(txtNumCasos = NA_real_)), "NA")
  expect_error(controles("no-existe"), "orden desconocida")
})

test_that("without the program the functions say how to give it", {
  withr_programa <- getOption("simensayo.programa")
  on.exit(options(simensayo.programa = withr_programa))
  options(simensayo.programa = file.path(tempdir(), "no-existe"))
  expect_error(controles(), "simensayo.programa")
})
