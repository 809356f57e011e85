% Generated from the roxygen comments of R/programa.R: keep them together.
\name{programa_simensayo}
\alias{programa_simensayo}
\title{The batch command the package runs}
\usage{
programa_simensayo()
}
\value{The full path of \command{simensayo-lote}; an error that says how to
give it when there is none.}
\description{
The path in \code{options(simensayo.programa = ...)}, else the environment
variable \env{SIMENSAYO_PROGRAMA}, else \command{simensayo-lote} on the
\env{PATH}. Every function of the package runs it with \code{--lectura punto}
(numbers written as R writes them) and \code{--decimal .}, in a folder of its
own, and turns its messages into R's: a refusal or a failure of the program
is an error of class \code{simensayo_error} with its message, its warnings
are warnings.

On Windows the program is \file{simensayo-lote.exe}, from the
\file{simensayo-lote-VERSION-windows-x64.zip} of the release:
\code{options(simensayo.programa = "C:/SimEnsayo/simensayo-lote.exe")}.
}
\examples{
if (nzchar(Sys.getenv("SIMENSAYO_PROGRAMA")) || nzchar(Sys.which("simensayo-lote"))) {
  programa_simensayo()
}
}
