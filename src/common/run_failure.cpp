/*
 * Puts the fixed failure heading and a colon before the description.
 */
#include "common/run_failure.h"

namespace simensayo {

Text runFailedMessage(TextView description) { return Text(kRunFailedText) + u": " + Text(description); }

}  // namespace simensayo
