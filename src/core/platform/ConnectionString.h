#pragma once

#include "ConnectionSettings.h"

#include <QString>

namespace quarrymark {

// DRIVER={MySQL ODBC 5.1 Driver};SERVER=..;USER=..;PASSWORD=..;DATABASE=..;PORT=..;
// A value holding ";", "{", "}", "=" or outer spaces is written in braces ("}" doubled inside), so that
// no value can set another key.
QString BuildConnectionString(const ConnectionSettings& settings);

// The values a connection string sets. Keys are matched without regard to case; a value may be written in
// ODBC braces ({...}, with "}}" standing for one "}"), so that it can hold ";" or "=" without setting another
// key. Keys other than the five (the driver's name among them) are passed over. Throws Failure when the text
// is malformed (an unclosed brace, a piece without "=").
ConnectionSettings parseConnectionString(const QString& text);

} // namespace quarrymark
