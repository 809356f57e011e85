% Generated from the roxygen comments of R/ordenes.R: keep them together.
\name{tamano_muestral}
\alias{tamano_muestral}
\title{The sample size that reaches a power}
\usage{
tamano_muestral(diseno = list(), semilla = NULL,
  carpeta = tempfile("simensayo"), progreso = interactive())
}
\arguments{
\item{diseno, semilla, carpeta, progreso}{as in \code{\link{modelo_general}};
\code{txtTamanos} may be a vector of sizes (\code{c(10, 20, 40)}).}
}
\value{A list of class \code{simensayo_curva}: \code{curva} (the curve's
CSV: a row per size and comparison, with its 95 \% band and the closed
form's power), \code{respuesta} (\code{tamano}, the size found or \code{NA};
\code{tipo}, \code{"encontrado"}, \code{"el menor"} when the smallest size
of the list reaches the power already, or \code{"ninguno"}; \code{texto},
the program's line), \code{objetivo}, \code{resumen} (the power summary at
the size found, or \code{NULL}), \code{diseno}, \code{texto} and
\code{ficheros}. \code{plot()} draws the curve.}
\description{
Runs \command{simensayo-lote tamano-muestral}: the power curve of the design
at the sizes of \code{txtTamanos} (patients per group), then a search
between them for the smallest size whose power reaches
\code{txtPotenciaObjetivo}.
}
\examples{
if (nzchar(Sys.getenv("SIMENSAYO_PROGRAMA")) || nzchar(Sys.which("simensayo-lote"))) {
  curva <- tamano_muestral(list(txtNumGrupos = 2, txtNumVisitas = 4,
                                txtNumReplicas = 20, txtTamanos = c(10, 30),
                                "txtEffectSize(1)" = 0.8), semilla = 5)
  curva$respuesta$tamano
  plot(curva)
}
}
