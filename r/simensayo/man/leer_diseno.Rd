% Generated from the roxygen comments of R/disenos.R: keep them together.
\name{leer_diseno}
\alias{leer_diseno}
\title{Read a design file}
\usage{
leer_diseno(fichero)
}
\arguments{
\item{fichero}{a \file{.diseno} file, as the batch command and the windows
write them.}
}
\value{A named list of the controls' values (numbers as numbers, boxes and
options as 0/1) of class \code{simensayo_diseno}, with attributes
\code{ventana} (\code{"Form2"}), \code{opciones} (a named list of the run's
options: \code{semilla}, \code{decimal}, \code{replicas}, \code{formato},
\code{lectura}, \code{sin_datos}) and \code{fichero}. It can be changed and
given to \code{\link{potencia}} and the other functions as a design; its
seed is the run's unless another is given.}
\description{
A design keeps every control of a window and the options of a run. Those
written with \code{--lectura punto} (by this package) have their numbers
with a point, read here as numbers; older ones have decimal commas, whose
texts stay character.
}
\seealso{\code{\link{guardar_diseno}}}
\examples{
if (nzchar(Sys.getenv("SIMENSAYO_PROGRAMA")) || nzchar(Sys.which("simensayo-lote"))) {
  f <- tempfile(fileext = ".diseno")
  guardar_diseno(list(txtNumCasos = 30, Mu = 9.5), f, semilla = 1)
  d <- leer_diseno(f)
  d$Mu
  attr(d, "opciones")$semilla
}
}
