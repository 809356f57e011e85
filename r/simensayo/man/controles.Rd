% Generated from the roxygen comments of R/disenos.R: keep them together.
\name{controles}
\alias{controles}
\title{The controls of an order's window}
\usage{
controles(orden = "potencia")
}
\arguments{
\item{orden}{an order of the batch command: \code{"potencia"},
\code{"modelo-general"}, \code{"tamano-muestral"}, \code{"carga-viral"},
\code{"scripts"}, \code{"simulacion"} or \code{"resumen-potencia"}.}
}
\value{A named list of every control with its default value: numbers as
numbers, boxes and options as 0/1, other texts as character.}
\description{
The names a design uses and the values a control left out of it keeps (the
window's defaults), as \command{simensayo-lote ORDEN --controles} lists them.
}
\examples{
if (nzchar(Sys.getenv("SIMENSAYO_PROGRAMA")) || nzchar(Sys.which("simensayo-lote"))) {
  str(controles("potencia")[1:6])
}
}
