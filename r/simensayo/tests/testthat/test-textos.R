test_that("numbers reach the program as the shortest text that reads back to them", {
  for (x in c(1 / 3, 0.1, 8.34, -2.5e-8, 1e-300, 123456789012, 40, -7, 2^60, .Machine$double.xmax)) {
    texto <- simensayo:::texto_numero(x)
    expect_identical(as.numeric(texto), x, label = texto)
    expect_match(texto, "^-?[0-9]+(\\.[0-9]+)?(e[-+][0-9]+)?$")
  }
  expect_identical(simensayo:::texto_numero(0.1), "0.1")
  expect_identical(simensayo:::texto_numero(40), "40")
  expect_identical(simensayo:::texto_control("txtTamanos", c(10, 20, 40)), "10; 20; 40")
  expect_identical(simensayo:::texto_control("chkCV", TRUE), "1")
  expect_error(simensayo:::texto_numero(Inf), "finito")
})

test_that("the progress of a study is read from its results file's last whole row", {
  fichero <- tempfile(fileext = ".csv")
  avance <- simensayo:::replicas_escritas(fichero, 20)
  expect_equal(avance(), 0)
  writeBin(charToRaw("replica,grupo\r\n1,2\r\n2,2\r\n3,2\r\n4,"), fichero)
  expect_equal(avance(), 3 / 20)
  writeBin(charToRaw("replica,grupo\r\n1,2\r\n2,2\r\n3,2\r\n4,2\r\n"), fichero)
  expect_equal(avance(), 4 / 20)
})

test_that("design texts come back from their quotes", {
  expect_identical(simensayo:::sin_comillas("\" a\\\\b\\\"c\\td \""), " a\\b\"c\td ")
  expect_identical(simensayo:::con_comillas(" a\\b\"c\td "), "\" a\\\\b\\\"c\\td \"")
  expect_identical(simensayo:::sin_comillas(simensayo:::con_comillas("x\ny")), "x\ny")
  expect_identical(simensayo:::con_comillas("Simulacion.txt"), "Simulacion.txt")
})
