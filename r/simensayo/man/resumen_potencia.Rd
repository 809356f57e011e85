% Generated from the roxygen comments of R/ordenes.R: keep them together.
\name{resumen_potencia}
\alias{resumen_potencia}
\title{Sum the results files of a study}
\usage{
resumen_potencia(ficheros, nivel = NULL)
}
\arguments{
\item{ficheros}{results files (\code{potencia(...)$ficheros[["resultados"]]}).}
\item{nivel}{the significance level, or \code{NULL} for the designs'.}
}
\value{The power summary, a row per comparison, as a data frame; the
program's printed summary in \code{attr(, "texto")}.}
\description{
Runs \command{simensayo-lote resumen-potencia} on results files (the pieces
of one study, each run with \code{replicas}, or one file): the power summary
of all their replicates, with the level and the truth of the design beside
the first file.
}
\examples{
if (nzchar(Sys.getenv("SIMENSAYO_PROGRAMA")) || nzchar(Sys.which("simensayo-lote"))) {
  d <- list(txtNumGrupos = 2, txtNumCasos = 10, txtNumReplicas = 10)
  a <- potencia(d, semilla = 4, replicas = c(1, 5))
  b <- potencia(d, semilla = 4, replicas = c(6, 10))
  resumen_potencia(c(a$ficheros[["resultados"]], b$ficheros[["resultados"]]))
}
}
