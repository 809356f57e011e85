/*
 * Turns an error kind and an optional detail into the Spanish description a RunError carries, kept
 * both as Text and as UTF-8. The constructor builds "kind: detail"; readFrom later works the
 * control's name in between, relying on that exact layout. Whatever changes description_ must
 * therefore rebuild utf8_ too.
 */
#include "common/run_error.h"

#include <algorithm>

namespace simensayo {

TextView describe(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::Overflow:
      return u"Desbordamiento";
    case ErrorKind::TypeMismatch:
      return u"No coinciden los tipos";
    case ErrorKind::InvalidArgument:
      return u"Llamada a procedimiento o argumento no válidos";
    case ErrorKind::SubscriptOutOfRange:
      return u"Subíndice fuera del intervalo";
    case ErrorKind::DivisionByZero:
      return u"División por cero";
    case ErrorKind::OutOfMemory:
      return u"Memoria insuficiente";
    case ErrorKind::BadFileName:
      return u"Nombre de archivo incorrecto";
    case ErrorKind::PathNotFound:
      return u"No se ha encontrado la ruta de acceso";
    case ErrorKind::PathFileAccess:
      return u"Error de acceso a la ruta o al archivo";
    case ErrorKind::PermissionDenied:
      return u"Permiso denegado";
    case ErrorKind::DiskFull:
      return u"Disco lleno";
    case ErrorKind::DeviceIO:
      return u"Error de E/S en el dispositivo";
    case ErrorKind::Interrupted:
      return u"Ejecución interrumpida";
  }
  return u"Error desconocido";
}

RunError::RunError(ErrorKind kind, Text detail) : kind_(kind), description_(describe(kind)) {
  if (!detail.empty()) {
    description_ += u": ";
    description_ += detail;
  }
  utf8_ = toUtf8(description_);
}

namespace {

bool isNamePart(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// Whether text names control as a word of its own ("txtSdv(1)" in "(txtSdv(1))",
// not "Mu" in "Multiplica").
bool names(TextView text, TextView control) {
  // Resumes one character after a rejected match, since a later occurrence may still stand alone.
  // control must not be empty, which readFrom checks first.
  for (size_t at = text.find(control); at != TextView::npos; at = text.find(control, at + 1)) {
    const size_t end = at + control.size();
    if ((at == 0 || !isNamePart(text[at - 1])) && (end == text.size() || !isNamePart(text[end]))) return true;
  }
  return false;
}

}  // namespace

RunError& RunError::readFrom(Text control) {
  if (!control.empty() && !names(description_, control)) {
    const TextView kind = describe(kind_);
    TextView detail = description_;
    // Drops the kind and the two characters of ": "; the min covers a description without detail.
    // "Desbordamiento: x" loses 14 + 2 characters, leaving "x", and becomes "Desbordamiento:
    // txtSdv(1): x".
    detail.remove_prefix(std::min(detail.size(), kind.size() + 2));
    Text named = Text(kind) + u": " + control;
    if (!detail.empty()) named += u": " + Text(detail);
    // detail still views description_, so named must be complete before this assignment.
    description_ = std::move(named);
    utf8_ = toUtf8(description_);
  }
  // Done even when the description stays as it was; control is moved from only here, after its
  // last use.
  return inControl(std::move(control));
}

void fail(ErrorKind kind, Text detail) { throw RunError(kind, std::move(detail)); }

}  // namespace simensayo
