#pragma once

#include <vector>

#include <QString>

#include "app/error_report.h"

namespace horomi {

// Keeps the texts the window would have shown in its message box.
class RecordingErrorReport final : public ErrorReport {
public:
    void show(QWidget*, const QString& text) override { texts.push_back(text); }
    std::vector<QString> texts;
};

}  // namespace horomi
