# Designs: files of a window's controls and a run's options.

#' Read a design file
#'
#' @param fichero a \code{.diseno} file, as the batch command and the windows
#'   write them.
#' @return A named list of the controls' values (numbers as numbers, boxes
#'   and options as 0/1) of class \code{simensayo_diseno}, with attributes
#'   \code{ventana} (\code{"Form2"}), \code{opciones} (a named list of the
#'   run's options: \code{semilla}, \code{decimal}, \code{replicas},
#'   \code{formato}, \code{lectura}, \code{sin_datos}) and \code{fichero}.
#' @export
leer_diseno <- function(fichero) {
  lineas <- readLines(fichero, encoding = "UTF-8", warn = FALSE)
  lineas <- sub("\r$", "", lineas)
  cabecera <- strsplit(lineas[[1]], " ", fixed = TRUE)[[1]]
  if (length(cabecera) < 4 || cabecera[[1]] != "SimEnsayo" || cabecera[[length(cabecera) - 1]] != "dise\u00f1o")
    stop("'", fichero, "' no es un dise\u00f1o de SimEnsayo", call. = FALSE)
  lineas <- lineas[-1]
  lineas <- lineas[nzchar(trimws(lineas)) & !startsWith(trimws(lineas), "#")]
  opciones <- list()
  es_opcion <- startsWith(lineas, "--")
  for (o in lineas[es_opcion]) {
    partes <- strsplit(sub("^--", "", o), "=", fixed = TRUE)[[1]]
    nombre <- gsub("-", "_", partes[[1]], fixed = TRUE)
    valor <- if (length(partes) > 1) paste(partes[-1], collapse = "=") else TRUE
    if (nombre == "semilla") valor <- as.numeric(valor)
    if (nombre == "replicas") valor <- as.numeric(strsplit(valor, "-", fixed = TRUE)[[1]])
    opciones[[nombre]] <- valor
  }
  lineas <- lineas[!es_opcion]
  igual <- regexpr("=", lineas, fixed = TRUE)
  nombres <- substr(lineas, 1, igual - 1)
  textos <- vapply(substring(lineas, igual + 1), sin_comillas, "", USE.NAMES = FALSE)
  valores <- stats::setNames(Map(valor_control, nombres, textos), nombres)
  structure(valores, class = "simensayo_diseno", ventana = cabecera[[length(cabecera)]], opciones = opciones,
            fichero = normalizePath(fichero))
}

# A design's text between double quotes, with its escapes undone.
sin_comillas <- function(texto) {
  if (!startsWith(texto, "\"") || nchar(texto) < 2) return(texto)
  letras <- strsplit(substr(texto, 2, nchar(texto) - 1), "")[[1]]
  salida <- character()
  i <- 1
  while (i <= length(letras)) {
    letra <- letras[[i]]
    if (letra == "\\" && i < length(letras)) {
      escape <- letras[[i + 1]]
      i <- i + 2
      if (escape == "x" && i + 1 <= length(letras)) {
        salida <- c(salida, rawToChar(as.raw(strtoi(paste(letras[i:(i + 1)], collapse = ""), 16L))))
        i <- i + 2
      } else {
        salida <- c(salida, switch(escape, n = "\n", r = "\r", t = "\t", escape))
      }
    } else {
      salida <- c(salida, letra)
      i <- i + 1
    }
  }
  paste(salida, collapse = "")
}

# A text as a design line holds it: as it stands, or between quotes.
con_comillas <- function(texto) {
  if (!grepl("^[ \"]|[ ]$|[[:cntrl:]\\\\]", texto) || !nzchar(texto)) return(texto)
  texto <- gsub("\\", "\\\\", texto, fixed = TRUE)
  texto <- gsub("\"", "\\\"", texto, fixed = TRUE)
  texto <- gsub("\n", "\\n", texto, fixed = TRUE)
  texto <- gsub("\r", "\\r", texto, fixed = TRUE)
  texto <- gsub("\t", "\\t", texto, fixed = TRUE)
  paste0("\"", texto, "\"")
}

# A design read by leer_diseno (and perhaps changed) as a file the program
# reads: its window, its options, its controls with their texts.
escribir_diseno <- function(diseno, fichero) {
  opciones <- attr(diseno, "opciones")
  lineas <- paste("SimEnsayo 1.0 dise\u00f1o", attr(diseno, "ventana"))
  for (nombre in names(opciones)) {
    valor <- opciones[[nombre]]
    opcion <- paste0("--", gsub("_", "-", nombre, fixed = TRUE))
    if (isTRUE(valor)) lineas <- c(lineas, opcion)
    else if (nombre == "replicas") lineas <- c(lineas, paste0(opcion, "=", paste(valor, collapse = "-")))
    else if (nombre == "semilla") lineas <- c(lineas, paste0(opcion, "=", format(valor, scientific = FALSE)))
    else lineas <- c(lineas, paste0(opcion, "=", valor))
  }
  if (is.null(opciones$lectura)) lineas <- c(lineas, "--lectura=punto")
  valores <- unclass(diseno)
  for (nombre in names(valores))
    lineas <- c(lineas, paste0(nombre, "=", con_comillas(texto_control(nombre, valores[[nombre]]))))
  con <- file(fichero, "wb")
  on.exit(close(con))
  writeLines(enc2utf8(lineas), con, sep = "\r\n", useBytes = TRUE)
  invisible(fichero)
}

#' Save a design
#'
#' The batch command writes the design of an order's window with the values
#' given over its defaults, each control under a comment with its caption,
#' and the options of the run; \code{potencia(fichero)} and
#' \code{simensayo-lote potencia --diseno fichero} then run it.
#'
#' @param diseno a named list of control values, or a design read by
#'   \code{\link{leer_diseno}}.
#' @param fichero the design file to write.
#' @param orden the order whose window the design is of.
#' @param semilla the seed the design keeps, or \code{NULL}.
#' @return \code{fichero}, invisibly.
#' @export
guardar_diseno <- function(diseno, fichero, orden = "potencia", semilla = NULL) {
  fichero <- file.path(normalizePath(dirname(fichero), mustWork = TRUE), basename(fichero))
  carpeta <- tempfile("simensayo")
  on.exit(unlink(carpeta, recursive = TRUE), add = TRUE)
  ejecutar(c(orden, palabras_orden(diseno, semilla, carpeta), "--controles", "--guardar-diseno", fichero), carpeta,
           progreso = FALSE)
  invisible(fichero)
}

#' The controls of an order's window
#'
#' @param orden an order of the batch command: \code{"potencia"},
#'   \code{"modelo-general"}, \code{"tamano-muestral"}, \code{"carga-viral"},
#'   \code{"scripts"}, \code{"simulacion"} or \code{"resumen-potencia"}.
#' @return A named list of every control with its default value: numbers as
#'   numbers, boxes and options as 0/1, other texts as character.
#' @export
controles <- function(orden = "potencia") {
  carpeta <- tempfile("simensayo")
  on.exit(unlink(carpeta, recursive = TRUE), add = TRUE)
  lista_controles(ejecutar(c(orden, "--controles"), carpeta, progreso = FALSE))
}
