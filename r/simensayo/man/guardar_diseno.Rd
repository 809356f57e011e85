% Generated from the roxygen comments of R/disenos.R: keep them together.
\name{guardar_diseno}
\alias{guardar_diseno}
\title{Save a design}
\usage{
guardar_diseno(diseno, fichero, orden = "potencia", semilla = NULL)
}
\arguments{
\item{diseno}{a named list of control values, or a design read by
\code{\link{leer_diseno}}.}
\item{fichero}{the design file to write.}
\item{orden}{the order whose window the design is of.}
\item{semilla}{the seed the design keeps, or \code{NULL}.}
}
\value{\code{fichero}, invisibly.}
\description{
The batch command writes the design of an order's window with the values
given over its defaults, each control under a comment with its caption, and
the options of the run; \code{potencia(fichero)} and
\command{simensayo-lote potencia --diseno fichero} then run it, and the
windows open it.
}
\examples{
if (nzchar(Sys.getenv("SIMENSAYO_PROGRAMA")) || nzchar(Sys.which("simensayo-lote"))) {
  f <- tempfile(fileext = ".diseno")
  guardar_diseno(list(txtNumGrupos = 2, txtNumCasos = 40), f, semilla = 7)
  head(readLines(f))
}
}
