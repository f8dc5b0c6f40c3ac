#pragma once

#include <QString>
#include <QTest>

#include <source_location>
#include <stdexcept>

namespace quarrymark::test {

// Thrown once a test's failure is recorded, to end the test function at once where going on would only touch
// what is not there. Qt Test then ends the test class; the other classes of the executable still run (TestMain).
class TestAbandoned : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Records the failure at the caller's place and ends the test function.
[[noreturn]] inline void abandonTest(const QString& why,
                                     const std::source_location& where = std::source_location::current())
{
    QTest::qFail(qPrintable(why), where.file_name(), int(where.line()));
    throw TestAbandoned(why.toStdString());
}

} // namespace quarrymark::test
