/*
 * Checks the ending of a reported text: 'c' (99) gains a full stop, while '.' (46), ')' (41), '!'
 * (33) and an empty text stay as they are.
 */
#include "app/error_report.h"

#include <gtest/gtest.h>

#include <QString>

namespace horomi {
namespace {

TEST(ErrorReportText, AppendsAFullStopAfterCharactersAboveIt) {
    EXPECT_EQ(errorReportText(QStringLiteral("abc")), QStringLiteral("abc."));
    EXPECT_EQ(errorReportText(QStringLiteral("done.")), QStringLiteral("done."));
    EXPECT_EQ(errorReportText(QStringLiteral("(x)")), QStringLiteral("(x)"));
    EXPECT_EQ(errorReportText(QStringLiteral("ok!")), QStringLiteral("ok!"));
    EXPECT_EQ(errorReportText(QString()), QString());
}

}  // namespace
}  // namespace horomi
