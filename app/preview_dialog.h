#pragma once

#include <functional>
#include <memory>

#include <QDialog>
#include <QImage>
#include <QString>

#include "platform/sheet_printer.h"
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

// The printer a preview is prepared on, as a print run uses it: each sheet
// is kept in a PageRecorder, laid out for the page of printer as it is then
// (asked on the run's thread, as the print server may be asked). Without a
// printer the sheets are laid out for the paper of its settings, so that
// they can still be looked at and saved; 印刷 then reports the missing
// printer as a press does. Each page kept counts as a sheet done.
// Made on the window's thread, used only by the run's thread during the run,
// and take() on the window's thread once the run has ended.
class PreviewRecorder final : public SheetPrinter {
public:
    explicit PreviewRecorder(SheetPrinter& printer) : m_printer(&printer) {}

    QPrinter& settings() override { return m_printer->settings(); }
    bool deliversSheetBySheet() const override { return false; }
    void beginRun(RunProgress& progress) override;
    void endRun() noexcept override;

    std::int32_t pageHeight() override { return recording().height(); }
    std::int32_t pageWidth() override { return recording().width(); }
    void beginCommand(std::int32_t plannedSheets) override {
        recording().beginCommand(plannedSheets);
    }
    void beginDoc() override { recording().beginDoc(); }
    void beginAnswerSheetDoc() override { recording().beginAnswerSheetDoc(); }
    SheetKeeper* sheetKeeper() override { return &recording(); }
    void stretchDraw(const Rect& rect, const Picture& picture) override {
        recording().stretchDraw(rect, picture);
    }
    void endDoc() override;
    void abortDoc() noexcept override;

    // What was kept; null when no page size could be had.
    std::unique_ptr<PageRecorder> take() { return std::move(m_pages); }

private:
    PageRecorder& recording();

    SheetPrinter* m_printer;
    std::unique_ptr<PageRecorder> m_pages;
};

class PreviewPage;

// Shows recorded sheets one page at a time, scaled to fit or zoomed, with
// "k / N" and previous/next. 印刷 closes it with Accepted (the caller prints
// the pages), 閉じる with Rejected; PDFに保存 runs savePdf and stays open.
// Only the page shown is ever drawn, so opening costs the same for 1 sheet
// as for 10000. It opens at most 90 % as high as the screen it opens on,
// so that its counter and buttons are always on it.
class PreviewDialog final : public QDialog {
    Q_OBJECT
public:
    PreviewDialog(const PageRecorder& pages, std::function<void()> savePdf, QWidget* parent);
    ~PreviewDialog() override;

    // The largest part of its screen it takes.
    static constexpr double kScreenShare = 0.9;

    // 0-based.
    int currentPage() const { return m_current; }
    void showPage(int index);
    // Scale factor of the page; 0 means fit to the view.
    void setZoom(double zoom);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // A size that fits the page and at most kScreenShare of the screen.
    void fitScreen();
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
