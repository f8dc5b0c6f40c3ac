#include "TestRegistry.h"

#include <QTest>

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
        failures += QTest::qExec(test.get(), argc, argv);
    }
    return failures == 0 ? 0 : 1;
}
