# The orders of the batch command as R functions.

# The words of a design for an order: a design file, a design read by
# leer_diseno (written again into carpeta) or a list of assignments; and
# the seed, given or kept by a design read back.
palabras_orden <- function(diseno, semilla, carpeta, replicas = NULL) {
  if (inherits(diseno, "simensayo_diseno")) {
    if (is.null(semilla)) semilla <- attr(diseno, "opciones")$semilla
    dir.create(carpeta, showWarnings = FALSE, recursive = TRUE)
    fichero <- file.path(carpeta, "entrada.diseno")
    escribir_diseno(diseno, fichero)
    return(c(palabras_opciones(semilla, replicas), "--diseno", "entrada.diseno"))
  }
  c(palabras_opciones(semilla, replicas), palabras_diseno(diseno))
}

# Every control of the order's window as the run will take it.
controles_de <- function(orden, palabras, carpeta) {
  lista_controles(ejecutar(c(orden, palabras, "--controles"), carpeta, progreso = FALSE))
}

en_carpeta <- function(carpeta, nombre) {
  if (grepl("^(/|[A-Za-z]:[/\\\\])", nombre)) nombre else file.path(carpeta, nombre)
}

# The replicates a results file holds by its last whole line, as a share of
# `total`.
replicas_escritas <- function(fichero, total) {
  function() {
    tam <- file.size(fichero)
    if (is.na(tam) || tam == 0 || total <= 0) return(0)
    con <- file(fichero, "rb")
    on.exit(close(con))
    seek(con, max(0, tam - 4096))
    texto <- rawToChar(readBin(con, "raw", 4096))
    # The last whole row: the last piece when the text ends a line, else the
    # one before it.
    cola <- strsplit(texto, "\r\n", fixed = TRUE)[[1]]
    entera <- length(cola) - if (endsWith(texto, "\r\n")) 0 else 1
    if (entera < 2) return(0)
    replica <- suppressWarnings(as.numeric(sub(",.*", "", cola[[entera]])))
    if (is.na(replica)) 0 else replica / total
  }
}

# The columns of the program's CSV files that hold whole numbers or words;
# every other column holds numbers, an empty field NA.
columnas_enteras <- c("replica", "paciente", "individuo", "grupo", "visita", "tamano", "replicas", "frontera", "no",
                      "ajustes", "visita_principal")
columnas_texto <- c("convergencia", "motivo", "analisis", "grados_libertad", "covarianza", "robustos", "comparacion",
                    "tamanos")

# A CSV file of the program with its columns' types: read as text, then each
# numeric field by R's own reading of the digits the program wrote.
leer_csv <- function(fichero) {
  datos <- utils::read.csv(fichero, colClasses = "character", na.strings = "", encoding = "UTF-8",
                           check.names = FALSE)
  for (n in names(datos)) {
    if (n %in% columnas_texto) next
    if (n %in% columnas_enteras) {
      datos[[n]] <- as.integer(datos[[n]])
      next
    }
    # A column of numbers; one that holds other words ("10;12": the sizes of
    # the groups) stays text.
    numeros <- suppressWarnings(as.numeric(datos[[n]]))
    if (!any(is.na(numeros) & !is.na(datos[[n]]))) datos[[n]] <- numeros
  }
  datos
}

#' Simulate a longitudinal trial (the general model)
#'
#' Runs \code{simensayo-lote modelo-general}: the data of every replicate of
#' the design, one line per patient and visit.
#'
#' @param diseno a named list of control values
#'   (\code{list(txtNumGrupos = 2, txtNumCasos = 40, "txtEffectSize(1)" = 0.5)};
#'   numbers are numbers), a \code{.diseno} file, or a design read by
#'   \code{\link{leer_diseno}}. Controls left out keep the window's defaults
#'   (\code{\link{controles}}).
#' @param semilla the seed: the same seed and design write the same data.
#' @param formato \code{"csv"} (a column per field, a point as the decimal
#'   separator) or \code{"texto"} (the program's own text file).
#' @param leer \code{FALSE} returns the data file's path without reading it
#'   (for big files).
#' @param replicas \code{c(a, b)}: only replicates a to b (needs a seed and
#'   \code{chkEfectosIndependientes = 1}).
#' @param carpeta the folder the run writes its files in.
#' @param progreso show a progress bar (studies only) while the program runs.
#' @return The data file as a data frame (\code{replica}, \code{paciente},
#'   \code{individuo}, \code{grupo}, \code{visita}, \code{tiempo},
#'   \code{valor} for the CSV file; \code{NA} where a patient dropped out),
#'   with the file's path in \code{attr(, "fichero")}; or the path.
#' @export
modelo_general <- function(diseno = list(), semilla = NULL, formato = c("csv", "texto"), leer = TRUE,
                           replicas = NULL, carpeta = tempfile("simensayo"), progreso = interactive()) {
  formato <- match.arg(formato)
  palabras <- c(palabras_orden(diseno, semilla, carpeta, replicas), "--formato", formato)
  todos <- controles_de("modelo-general", palabras, carpeta)
  nombre <- todos$txtBaseDatos
  if (identical(nombre, "Simulacion.txt") && formato == "csv") {
    nombre <- "Simulacion.csv"
    palabras <- c(palabras, paste0("txtBaseDatos=", nombre))
  }
  ejecutar(c("modelo-general", palabras), carpeta, progreso = progreso)
  fichero <- normalizePath(en_carpeta(carpeta, nombre))
  if (!leer) return(fichero)
  datos <- if (formato == "csv") leer_csv(fichero) else leer_texto(fichero)
  attr(datos, "fichero") <- fichero
  datos
}

# The program's text data file: a title line, the fields' names, then blanks
# between the fields and a point as the decimal separator (--decimal .).
leer_texto <- function(fichero) {
  nombres <- strsplit(trimws(readLines(fichero, n = 2, warn = FALSE)[[2]]), ",\\s*")[[1]]
  nombres <- tolower(sub("\\(.*", "", nombres))
  datos <- utils::read.table(fichero, skip = 2, header = FALSE, na.strings = c("", "."), dec = ".")
  names(datos) <- nombres[seq_len(ncol(datos))]
  datos
}

#' Estimate the power of a design
#'
#' Runs \code{simensayo-lote potencia}: simulates the replicates of the
#' design, fits each one, and sums the fits into the power of every
#' comparison.
#'
#' @inheritParams modelo_general
#' @param datos \code{TRUE} writes the data file of the replicates as well.
#' @return A list of class \code{simensayo_potencia}: \code{resultados} (the
#'   results file, a row per replicate and comparison), \code{resumen} (the
#'   power per comparison, as the summary CSV), \code{diseno} (the design the
#'   study left beside its results, see \code{\link{leer_diseno}}),
#'   \code{texto} (the summary as the program prints it) and \code{ficheros}.
#' @export
potencia <- function(diseno = list(), semilla = NULL, datos = FALSE, replicas = NULL,
                     carpeta = tempfile("simensayo"), progreso = interactive()) {
  palabras <- palabras_orden(diseno, semilla, carpeta, replicas)
  todos <- controles_de("potencia", palabras, carpeta)
  resultados <- normalizePath(en_carpeta(carpeta, todos$txtResultados), mustWork = FALSE)
  resumen <- "resumen.csv"
  total <- if (is.null(replicas)) todos$txtNumReplicas else replicas[[2]] - replicas[[1]] + 1
  palabras <- c(palabras, if (!datos) "--sin-datos", "--resumen-csv", resumen)
  salida <- ejecutar(c("potencia", palabras), carpeta, replicas_escritas(resultados, total), progreso)
  ficheros <- c(resultados = resultados, resumen = file.path(normalizePath(carpeta), resumen),
                diseno = paste0(resultados, ".diseno"))
  if (datos) ficheros <- c(ficheros, datos = normalizePath(en_carpeta(carpeta, todos$txtBaseDatos)))
  structure(list(resultados = leer_csv(resultados), resumen = leer_csv(ficheros[["resumen"]]),
                 diseno = leer_diseno(ficheros[["diseno"]]), texto = salida, ficheros = ficheros),
            class = "simensayo_potencia")
}

#' The sample size that reaches a power
#'
#' Runs \code{simensayo-lote tamano-muestral}: the power curve of the design
#' at the sizes of \code{txtTamanos} (patients per group), then a search
#' between them for the smallest size whose power reaches
#' \code{txtPotenciaObjetivo}.
#'
#' @inheritParams modelo_general
#' @return A list of class \code{simensayo_curva}: \code{curva} (the curve's
#'   CSV: a row per size and comparison, with its confidence band and the
#'   closed form's power), \code{respuesta} (\code{tamano}, the size found or
#'   \code{NA}; \code{tipo}, \code{"encontrado"}, \code{"el menor"} when the
#'   smallest size of the list reaches the power already, or
#'   \code{"ninguno"}; \code{texto}, the program's line), \code{objetivo},
#'   \code{resumen} (the power summary at the size found, or \code{NULL}),
#'   \code{diseno} and \code{texto}.
#' @export
tamano_muestral <- function(diseno = list(), semilla = NULL, carpeta = tempfile("simensayo"),
                            progreso = interactive()) {
  palabras <- palabras_orden(diseno, semilla, carpeta)
  todos <- controles_de("tamano-muestral", palabras, carpeta)
  curva <- normalizePath(en_carpeta(carpeta, todos$txtCurva), mustWork = FALSE)
  salida <- ejecutar(c("tamano-muestral", palabras, "--resumen-csv", "resumen.csv"), carpeta, progreso = progreso)
  resumen <- file.path(normalizePath(carpeta), "resumen.csv")
  linea <- grep("^(Tama\u00f1o m\u00ednimo|Ning\u00fan tama\u00f1o)", salida, value = TRUE)
  linea <- if (length(linea)) linea[[1]] else NA_character_
  tamano <- NA_integer_
  tipo <- "ninguno"
  if (!is.na(linea) && startsWith(linea, "Tama\u00f1o m\u00ednimo")) {
    tamano <- as.integer(sub("^[^:]*: ([0-9]+).*$", "\\1", linea))
    tipo <- if (grepl("o menos:", linea, fixed = TRUE)) "el menor" else "encontrado"
  }
  structure(list(curva = leer_csv(curva), respuesta = list(tamano = tamano, tipo = tipo, texto = linea),
                 objetivo = todos$txtPotenciaObjetivo,
                 resumen = if (file.exists(resumen)) leer_csv(resumen) else NULL,
                 diseno = leer_diseno(paste0(curva, ".diseno")), texto = salida,
                 ficheros = c(curva = curva, resumen = resumen, diseno = paste0(curva, ".diseno"))),
            class = "simensayo_curva")
}

#' Sum the results files of a study
#'
#' Runs \code{simensayo-lote resumen-potencia} on results files (the pieces
#' of one study, run with \code{replicas}, or one file): the power summary of
#' all their replicates, with the level and the truth of the design beside
#' the first file.
#'
#' @param ficheros results files (\code{potencia(...)$ficheros[["resultados"]]}).
#' @param nivel the significance level, or \code{NULL} for the designs'.
#' @return The power summary, a row per comparison, as a data frame; the
#'   program's printed summary in \code{attr(, "texto")}.
#' @export
resumen_potencia <- function(ficheros, nivel = NULL) {
  carpeta <- tempfile("simensayo")
  on.exit(unlink(carpeta, recursive = TRUE), add = TRUE)
  dir.create(carpeta)
  resumen <- file.path(normalizePath(carpeta), "resumen.csv")
  palabras <- c("resumen-potencia", "--resumen-csv", "resumen.csv",
                if (!is.null(nivel)) paste0("txtNivel=", texto_numero(nivel)), normalizePath(ficheros, mustWork = TRUE))
  salida <- ejecutar(palabras, carpeta, progreso = FALSE)
  datos <- leer_csv(resumen)
  attr(datos, "texto") <- salida
  datos
}
