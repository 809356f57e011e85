% Generated from the roxygen comments of R/ordenes.R: keep them together.
\name{potencia}
\alias{potencia}
\title{Estimate the power of a design}
\usage{
potencia(diseno = list(), semilla = NULL, datos = FALSE, replicas = NULL,
  carpeta = tempfile("simensayo"), progreso = interactive())
}
\arguments{
\item{diseno, semilla, replicas, carpeta, progreso}{as in
\code{\link{modelo_general}}. Without a seed the program draws one, says it
(a message) and keeps it in the design it leaves beside the results.}
\item{datos}{\code{TRUE} writes the data file of the replicates as well.}
}
\value{A list of class \code{simensayo_potencia}: \code{resultados} (the
results file, a row per replicate and comparison: its estimate, standard
error, df, t, p, the fit's state), \code{resumen} (the power per comparison,
as the summary CSV), \code{diseno} (the design the study left beside its
results, see \code{\link{leer_diseno}}), \code{texto} (the summary as the
program prints it) and \code{ficheros}. \code{plot()} draws the power of
every comparison with its interval.}
\description{
Runs \command{simensayo-lote potencia}: simulates the replicates of the
design, fits each one, and sums the fits into the power of every comparison.
}
\seealso{\code{\link{resumen_potencia}}, \code{\link{plot.simensayo_potencia}}}
\examples{
if (nzchar(Sys.getenv("SIMENSAYO_PROGRAMA")) || nzchar(Sys.which("simensayo-lote"))) {
  p <- potencia(list(txtNumGrupos = 2, txtNumCasos = 20, txtNumReplicas = 20,
                     txtAbanonosGenerales = 0), semilla = 3)
  p$resumen[, c("comparacion", "potencia", "ic_inferior", "ic_superior")]
  plot(p)
}
}
