#pragma once

#include "AbandonTest.h"

#include <QAnyStringView>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>

namespace quarrymark::test {

// The one way tests reach a part of a window: the descendant of parent of type T with this object name (the
// system's control names: "Text1", "PushButton1", ...), or, with no name, the one descendant of type T. A part
// that is missing, or named twice, fails the test with its name.
template <typename T>
T* child(const QObject* parent, QAnyStringView name = {},
         const std::source_location& where = std::source_location::current())
{
    const QString wanted = name.toString();
    QList<T*> found;
    if (parent)
        found = wanted.isEmpty() ? parent->findChildren<T*>() : parent->findChildren<T*>(wanted);
    if (found.size() == 1)
        return found.first();
    const QString owner = parent ? parent->objectName() : QStringLiteral("No window");
    const QString what = QStringLiteral("%1 \"%2\"").arg(QLatin1String(T::staticMetaObject.className()), wanted);
    abandonTest(QStringLiteral("%1 has %2 %3").arg(owner).arg(found.size()).arg(what), where);
}

template <typename T>
T* child(const QObject& parent, QAnyStringView name = {},
         const std::source_location& where = std::source_location::current())
{
    return child<T>(&parent, name, where);
}

template <typename T, typename Owner>
T* child(const std::unique_ptr<Owner>& parent, QAnyStringView name = {},
         const std::source_location& where = std::source_location::current())
{
    return child<T>(parent.get(), name, where);
}

} // namespace quarrymark::test
