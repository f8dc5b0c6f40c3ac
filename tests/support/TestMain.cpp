#include "TestRegistry.h"

#include <QTest>

#include <cstdio>
#include <exception>

#ifdef QUARRYMARK_GUI_TESTS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

namespace quarrymark::test {

std::vector<TestFactory>& registeredTests()
{
    static std::vector<TestFactory> tests;
    return tests;
}

} // namespace quarrymark::test

int main(int argc, char* argv[])
{
    TestApplication app(argc, argv);
    int failures = 0;
    for (const auto& factory : quarrymark::test::registeredTests()) {
        const std::unique_ptr<QObject> test = factory();
        try {
            failures += QTest::qExec(test.get(), argc, argv);
        } catch (const std::exception& abandoned) {
            // Qt Test has reported the failure and ended this class (a test abandoned, or an exception nothing
            // caught); the next classes still run.
            std::fprintf(stderr, "%s ended early: %s\n", test->metaObject()->className(), abandoned.what());
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
