% Generated from the roxygen comments of R/ordenes.R: keep them together.
\name{modelo_general}
\alias{modelo_general}
\title{Simulate a longitudinal trial (the general model)}
\usage{
modelo_general(diseno = list(), semilla = NULL, formato = c("csv", "texto"),
  leer = TRUE, replicas = NULL, carpeta = tempfile("simensayo"),
  progreso = interactive())
}
\arguments{
\item{diseno}{a named list of control values
(\code{list(txtNumGrupos = 2, txtNumCasos = 40, "txtEffectSize(1)" = 0.5)};
numbers are numbers, \code{TRUE}/\code{FALSE} tick a box), a \file{.diseno}
file, or a design read by \code{\link{leer_diseno}}. Controls left out keep
the window's defaults (\code{\link{controles}}).}
\item{semilla}{the seed: the same seed and design write the same data, byte
for byte.}
\item{formato}{\code{"csv"} (a column per field, a point as the decimal
separator) or \code{"texto"} (the program's own text file).}
\item{leer}{\code{FALSE} returns the data file's path without reading it
(for big files).}
\item{replicas}{\code{c(a, b)}: only replicates a to b (needs a seed and
\code{chkEfectosIndependientes = 1}).}
\item{carpeta}{the folder the run writes its files in.}
\item{progreso}{show a progress bar (of the studies) while the program
runs.}
}
\value{The data file as a data frame (\code{replica}, \code{paciente},
\code{individuo}, \code{grupo}, \code{visita}, \code{tiempo}, \code{valor}
for the CSV file; \code{NA} where a patient dropped out), with the file's
path in \code{attr(, "fichero")}; or the path.}
\description{
Runs \command{simensayo-lote modelo-general}: the data of every replicate of
the design, one line per patient and visit.
}
\examples{
if (nzchar(Sys.getenv("SIMENSAYO_PROGRAMA")) || nzchar(Sys.which("simensayo-lote"))) {
  d <- modelo_general(list(txtNumGrupos = 2, txtNumCasos = 5, txtNumReplicas = 1,
                           chkEfectosIndependientes = TRUE), semilla = 1)
  head(d)
}
}
