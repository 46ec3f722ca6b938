#pragma once

#include <functional>
#include <map>
#include <utility>

#include <QDialog>
#include <QImage>
#include <QString>

#include "printing/page_recorder.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace horomi {

// The question for the file a preview's PDF goes to. Behind an interface so
// that tests answer it without a modal dialog.
class PdfFileQuestion {
public:
    virtual ~PdfFileQuestion() = default;
    // The file to write; empty when the user cancels.
    virtual QString ask(QWidget* parent) = 0;
};

// The system's save-file dialog, for PDF files.
class PdfFileDialog final : public PdfFileQuestion {
public:
    QString ask(QWidget* parent) override;
};

class PreviewPage;

// Shows recorded sheets one page at a time, scaled to fit or zoomed, with
// "k / N" and previous/next. 印刷 closes it with Accepted (the caller prints
// the pages), 閉じる with Rejected; PDFに保存 runs savePdf and stays open.
// Only the page shown is ever drawn, so opening costs the same for 1 sheet
// as for 200.
class PreviewDialog final : public QDialog {
    Q_OBJECT
public:
    PreviewDialog(const PageRecorder& pages, std::function<void()> savePdf, QWidget* parent);
    ~PreviewDialog() override;

    // 0-based.
    int currentPage() const { return m_current; }
    void showPage(int index);
    // Scale factor of the page; 0 means fit to the view.
    void setZoom(double zoom);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updatePage();

    const PageRecorder* m_pages;
    int m_current = 0;
    double m_zoom = 0;
    double m_shownScale = 1;
    QScrollArea* m_scroll = nullptr;
    PreviewPage* m_page = nullptr;
    QLabel* m_pageLabel = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
};

}  // namespace horomi
