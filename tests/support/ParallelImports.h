#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace quarrymark::test {

// How many files at once the tests' imports go when a test does not say: QUARRYMARK_TEST_PARALLEL_IMPORTS
// (scripts/test runs the import, command-line and window tests a second time with 2), else 1.
inline int testParallelImports()
{
    bool ok = false;
    const int jobs = qEnvironmentVariableIntValue("QUARRYMARK_TEST_PARALLEL_IMPORTS", &ok);
    return ok && jobs > 0 ? jobs : 1;
}

} // namespace quarrymark::test
