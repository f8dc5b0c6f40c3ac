#pragma once

#include <QString>

namespace quarrymark {

// Where a failure happened, as the error report names it: a program prefix and the place inside it.
struct ErrorLocation
{
    QString program;
    QString place;

    // Locations inside the windows and their modules: "Tabloom2021/08/31." + place.
    static ErrorLocation handler(const QString& place);
    // The folder scan reports under a prefix of its own.
    static ErrorLocation folderScan();

    bool operator==(const ErrorLocation&) const = default;
};

inline constexpr auto kSupportAddress = "support@quarrymark.example";

// The text of the common error report: description, location and line label, and whom to tell.
QString buildErrorReportText(const QString& description, const ErrorLocation& location, int lineLabel);

inline constexpr auto kErrorReportCaption = "Application Error";

} // namespace quarrymark
