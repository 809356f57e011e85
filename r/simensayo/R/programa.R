# Running simensayo-lote: finding it, turning a design into its words, and
# its messages into R's conditions.

#' The batch command the package runs
#'
#' The path in \code{options(simensayo.programa = ...)}, else the
#' environment variable SIMENSAYO_PROGRAMA, else simensayo-lote on the PATH.
#' @export
programa_simensayo <- function() {
  programa <- getOption("simensayo.programa", Sys.getenv("SIMENSAYO_PROGRAMA", ""))
  if (!nzchar(programa)) programa <- Sys.which("simensayo-lote")[[1]]
  if (!nzchar(programa))
    stop("no se encuentra simensayo-lote: inst\u00e1lelo o d\u00e9 su ruta con ",
         "options(simensayo.programa = \"/ruta/a/simensayo-lote\")", call. = FALSE)
  programa <- path.expand(programa)
  if (!file.exists(programa))
    stop("simensayo.programa no es un fichero: '", programa, "'", call. = FALSE)
  normalizePath(programa)
}

# A number as the program reads it under --lectura punto: the shortest text
# that reads back to the same double.
texto_numero <- function(x) {
  if (!is.finite(x)) stop("un n\u00famero de un dise\u00f1o debe ser finito, no ", x, call. = FALSE)
  if (x == round(x) && abs(x) < 1e15) return(format(x, scientific = FALSE, trim = TRUE))
  for (digitos in 15:17) {
    texto <- formatC(x, digits = digitos, format = "g", width = 0)
    if (as.numeric(texto) == x) break
  }
  gsub(" ", "", texto, fixed = TRUE)
}

# The text of one control's value: numbers with a point, several numbers
# (txtTamanos) between ';', TRUE/FALSE as a ticked box.
texto_control <- function(nombre, valor) {
  if (is.null(valor) || length(valor) == 0) return("")
  if (is.factor(valor)) valor <- as.character(valor)
  if (is.logical(valor)) {
    if (length(valor) != 1 || is.na(valor)) stop("el control ", nombre, " necesita TRUE o FALSE", call. = FALSE)
    return(if (valor) "1" else "0")
  }
  if (is.numeric(valor)) {
    if (anyNA(valor)) stop("el control ", nombre, " tiene un valor NA", call. = FALSE)
    return(paste(vapply(valor, texto_numero, ""), collapse = "; "))
  }
  if (is.character(valor) && length(valor) == 1 && !is.na(valor)) return(valor)
  stop("el control ", nombre, " necesita un n\u00famero, un texto o TRUE/FALSE", call. = FALSE)
}

# A design as the program's words: a design file (--diseno) or a named list,
# each element a CONTROL=TEXT assignment.
palabras_diseno <- function(diseno) {
  if (is.null(diseno)) return(character())
  if (is.character(diseno) && length(diseno) == 1 && is.null(names(diseno)))
    return(c("--diseno", normalizePath(diseno, mustWork = TRUE)))
  if (inherits(diseno, "simensayo_diseno")) diseno <- unclass(diseno)[names(diseno)]
  if (!is.list(diseno) && !is.atomic(diseno)) stop("un dise\u00f1o es una lista con nombres o un fichero .diseno", call. = FALSE)
  diseno <- as.list(diseno)
  nombres <- names(diseno)
  if (length(diseno) && (is.null(nombres) || any(!nzchar(nombres))))
    stop("cada elemento del dise\u00f1o necesita el nombre de su control (txtNumCasos = 40)", call. = FALSE)
  vapply(seq_along(diseno), function(i) paste0(nombres[[i]], "=", texto_control(nombres[[i]], diseno[[i]])), "")
}

palabras_opciones <- function(semilla = NULL, replicas = NULL) {
  p <- character()
  if (!is.null(semilla)) {
    if (!is.numeric(semilla) || length(semilla) != 1 || semilla < 0 || semilla != round(semilla))
      stop("la semilla es un n\u00famero entero no negativo", call. = FALSE)
    p <- c(p, "--semilla", format(semilla, scientific = FALSE))
  }
  if (!is.null(replicas)) {
    if (!is.numeric(replicas) || length(replicas) != 2) stop("replicas es c(primera, \u00faltima)", call. = FALSE)
    p <- c(p, "--replicas", paste0(format(replicas[[1]], scientific = FALSE), "-",
                                   format(replicas[[2]], scientific = FALSE)))
  }
  p
}

# Runs the program in `carpeta` with the words; its stdout lines. An error of
# the program (exit status other than 0) is an R error with its message, of
# class "simensayo_error"; its warnings are R warnings. avance, when given,
# is a function that says how far the run has got (0 to 1) from its files,
# shown as a progress bar while it runs.
ejecutar <- function(palabras, carpeta, avance = NULL, progreso = interactive()) {
  programa <- programa_simensayo()
  dir.create(carpeta, showWarnings = FALSE, recursive = TRUE)
  salida <- tempfile("simensayo-salida")
  errores <- tempfile("simensayo-errores")
  on.exit(unlink(c(salida, errores)), add = TRUE)
  palabras <- c(palabras[1], "--lectura", "punto", "--decimal", ".", palabras[-1])
  estado <- if (.Platform$OS.type == "unix") {
    en_segundo_plano(programa, palabras, carpeta, salida, errores, if (progreso) avance)
  } else {
    anterior <- setwd(carpeta)
    on.exit(setwd(anterior), add = TRUE)
    system2(programa, shQuote(palabras), stdout = salida, stderr = errores)
  }
  lineas <- if (file.exists(salida)) readLines(salida, encoding = "UTF-8", warn = FALSE) else character()
  mensajes <- if (file.exists(errores)) readLines(errores, encoding = "UTF-8", warn = FALSE) else character()
  lineas <- sub("\r$", "", lineas)
  mensajes <- sub("\r$", "", mensajes)
  mensajes <- sub("^.*\r", "", mensajes)  # a progress line written over
  aviso <- "^simensayo-lote: aviso: "
  for (m in mensajes[grepl(aviso, mensajes)]) warning(sub(aviso, "", m), call. = FALSE)
  semilla <- "^simensayo-lote: (semilla .*)$"
  for (m in mensajes[grepl(semilla, mensajes)]) message(sub(semilla, "\\1", m))
  if (!identical(as.integer(estado), 0L)) {
    texto <- mensajes[nzchar(mensajes) & !grepl(aviso, mensajes) & !grepl(semilla, mensajes)]
    texto <- sub("^simensayo-lote: ", "", texto)
    if (!length(texto)) texto <- paste("simensayo-lote termin\u00f3 con el estado", estado)
    condicion <- structure(class = c("simensayo_error", "error", "condition"),
                           list(message = paste(texto, collapse = "\n"), call = NULL, estado = estado))
    stop(condicion)
  }
  lineas
}

# The program in the background, through sh, so that R can show how far it
# has got and stop it when R is interrupted; its exit status.
en_segundo_plano <- function(programa, palabras, carpeta, salida, errores, avance) {
  estado <- tempfile("simensayo-estado")
  pid <- tempfile("simensayo-pid")
  guion <- tempfile("simensayo-", fileext = ".sh")
  on.exit(unlink(c(estado, pid, guion)), add = TRUE)
  writeLines(c(paste("cd", shQuote(carpeta), "|| exit 1"),
               paste(paste(shQuote(c(programa, palabras)), collapse = " "),
                     "<", "/dev/null", ">", shQuote(salida), "2>", shQuote(errores), "&"),
               paste("echo $! >", shQuote(pid)),
               "wait $!",
               paste("echo $? >", shQuote(paste0(estado, ".parte"))),
               paste("mv", shQuote(paste0(estado, ".parte")), shQuote(estado))),
             guion)
  system(paste("sh", shQuote(guion)), wait = FALSE)
  barra <- NULL
  terminado <- FALSE
  on.exit(if (!terminado) {
    # Interrupted: the program stops as on SIGTERM, keeping what it wrote.
    if (file.exists(pid)) tools::pskill(as.integer(readLines(pid, warn = FALSE)), tools::SIGTERM)
  }, add = TRUE)
  repeat {
    if (file.exists(estado)) break
    Sys.sleep(0.05)
    if (!is.null(avance)) {
      hecho <- tryCatch(avance(), error = function(e) NA_real_)
      if (is.finite(hecho)) {
        if (is.null(barra)) barra <- txtProgressBar(style = 3)
        setTxtProgressBar(barra, min(max(hecho, 0), 1))
      }
    }
  }
  terminado <- TRUE
  if (!is.null(barra)) {
    setTxtProgressBar(barra, 1)
    close(barra)
  }
  as.integer(readLines(estado, warn = FALSE)[[1]])
}

# A design's control's value as the package returns it: states as whole
# numbers, number texts as numbers, other texts as they are.
valor_control <- function(nombre, texto) {
  if (grepl("^(chk|opt)", nombre)) return(as.integer(texto))
  if (grepl("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?$", texto)) return(as.numeric(texto))
  texto
}

# The lines CONTROL=TEXT as a named list of values.
lista_controles <- function(lineas) {
  lineas <- lineas[grepl("=", lineas, fixed = TRUE)]
  igual <- regexpr("=", lineas, fixed = TRUE)
  nombres <- substr(lineas, 1, igual - 1)
  textos <- substring(lineas, igual + 1)
  stats::setNames(Map(valor_control, nombres, textos), nombres)
}
