#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

// Several test classes share one executable per area; each registers itself here.
namespace quarrymark::test {

using TestFactory = std::function<std::unique_ptr<QObject>()>;

std::vector<TestFactory>& registeredTests();

struct TestRegistration
{
    explicit TestRegistration(TestFactory factory) { registeredTests().push_back(std::move(factory)); }
};

} // namespace quarrymark::test

#define QUARRYMARK_TEST(ClassName)                                                                                     \
    static const quarrymark::test::TestRegistration registration_##ClassName{                                          \
        [] { return std::unique_ptr<QObject>(new ClassName); }};
