/*
 * Throttles window-event processing to once per interval; the first call always runs it.
 */
#include "UserInterface.h"

namespace quarrymark {

void UserInterface::pumpEvents()
{
    if (m_sincePump.isValid() && m_sincePump.elapsed() < kPumpIntervalMs)
        return;
    processPendingEvents();
    m_sincePump.start();
}

} // namespace quarrymark
