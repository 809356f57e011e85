% Generated from the roxygen comments of R/graficos.R: keep them together.
\name{plot.simensayo_potencia}
\alias{plot.simensayo_potencia}
\alias{plot.simensayo_curva}
\alias{print.simensayo_potencia}
\alias{print.simensayo_curva}
\title{Plot a power study or a power curve}
\usage{
\method{plot}{simensayo_potencia}(x, ...)
\method{plot}{simensayo_curva}(x, ...)
\method{print}{simensayo_potencia}(x, ...)
\method{print}{simensayo_curva}(x, ...)
}
\arguments{
\item{x}{what \code{\link{potencia}} or \code{\link{tamano_muestral}}
returns.}
\item{...}{passed to \code{barplot} or \code{plot}.}
}
\value{\code{x}, invisibly.}
\description{
A study: the power of every comparison with its 95 \% interval (base
graphics). A curve: the power at each size with its 95 \% band, the closed
form's power, the target and the size found; one plot per comparison. Print
shows the summary as the program prints it.
}
