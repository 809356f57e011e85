/*
 * Turns a pending stop request into an Interrupted failure; without one, it simply returns.
 */
#include "common/interruption.h"

#include "common/run_error.h"

namespace simensayo {

void throwIfInterrupted() {
  if (interruptionCause() != 0) [[unlikely]]
    fail(ErrorKind::Interrupted, u"la simulación se ha detenido a petición del usuario");
}

}  // namespace simensayo
