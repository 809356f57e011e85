# Plots and prints of a study and of a curve, in base graphics.

#' Plot a power study or a power curve
#'
#' A study: the power of every comparison with its 95 \% interval. A curve:
#' the power at each size with its 95 \% band, the closed form's power, the
#' target and the size found.
#'
#' @param x what \code{\link{potencia}} or \code{\link{tamano_muestral}}
#'   returns.
#' @param ... passed to \code{barplot} or \code{plot}.
#' @return \code{x}, invisibly.
#' @export
plot.simensayo_potencia <- function(x, ...) {
  r <- x$resumen
  centros <- barplot(r$potencia, names.arg = r$comparacion, ylim = c(0, 1), ylab = "potencia",
                     main = "Potencia por comparaci\u00f3n", col = "grey80", ...)
  arrows(centros, r$ic_inferior, centros, r$ic_superior, angle = 90, code = 3, length = 0.05)
  invisible(x)
}

#' @rdname plot.simensayo_potencia
#' @export
plot.simensayo_curva <- function(x, ...) {
  cuantas <- sort(unique(x$curva$grupo))
  for (g in cuantas) {
    c <- x$curva[x$curva$grupo == g, ]
    c <- c[order(c$tamano), ]
    plot(c$tamano, c$potencia, type = "n", ylim = c(0, 1), xlab = "pacientes por grupo", ylab = "potencia",
         main = if (length(cuantas) > 1) paste("Curva de potencia, grupo", g) else "Curva de potencia", ...)
    polygon(c(c$tamano, rev(c$tamano)), c(c$ic_inferior, rev(c$ic_superior)), col = "grey85", border = NA)
    lines(c$tamano, c$potencia, type = "b", pch = 19)
    if (any(is.finite(c$potencia_analitica))) lines(c$tamano, c$potencia_analitica, lty = 2)
    if (is.numeric(x$objetivo)) abline(h = x$objetivo, col = "grey40", lty = 3)
    if (!is.na(x$respuesta$tamano)) abline(v = x$respuesta$tamano, col = "grey40", lty = 3)
    legend("bottomright", c("potencia simulada", "IC 95 %", "forma cerrada"), lty = c(1, NA, 2),
           pch = c(19, 15, NA), col = c("black", "grey85", "black"), bty = "n")
  }
  invisible(x)
}

#' @export
print.simensayo_potencia <- function(x, ...) {
  writeLines(x$texto)
  invisible(x)
}

#' @export
print.simensayo_curva <- function(x, ...) {
  writeLines(x$texto)
  invisible(x)
}
