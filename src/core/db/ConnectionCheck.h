#pragma once

#include "platform/ConnectionSettings.h"

namespace quarrymark {

// Whether a connection opens with these values. Silent; never leaves a connection open.
bool OpenCheckConnection(const ConnectionSettings& settings);

} // namespace quarrymark
