#pragma once

#include <QString>

class QWidget;

namespace horomi {

// How an error that ends a command reaches the user. The window shows a
// modal message box; tests record the texts instead.
class ErrorReport {
public:
    virtual ~ErrorReport() = default;
    virtual void show(QWidget* parent, const QString& text) = 0;
};

// A message box captioned with the application title, with an error icon and
// an OK button.
class MessageBoxErrorReport final : public ErrorReport {
public:
    void show(QWidget* parent, const QString& text) override;
};

// The text of the report, by the rule of messages/report_text.h.
QString errorReportText(const QString& message);

}  // namespace horomi
