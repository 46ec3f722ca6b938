/*
 * Records a print run's pages and shows them on screen. PreviewRecorder takes the place of the
 * run's printer and collects drawings in a PageRecorder sized after the printer it wraps.
 * PreviewDialog then reads those pages: a change of page, of zoom or, when fitting, of room ends
 * in updatePage, which settles one scale and hands it with the page index to PreviewPage. Dialog
 * and page widget hold only a pointer to the recorder, so it must outlive them.
 */
#include "app/preview_dialog.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include <QEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QVBoxLayout>

#include "app/qt_glue.h"
#include "messages/print_words.h"
#include "platform/painter_printer.h"
#include "printing/error.h"

namespace horomi {

QString PdfFileDialog::ask(QWidget* parent) {
    QString name = QFileDialog::getSaveFileName(parent, toQString(printWord(PrintWord::SavePdf)),
                                                QString(), QStringLiteral("PDF (*.pdf)"));
    // A cancelled dialog gives an empty name, which stays empty instead of becoming ".pdf".
    // "sheet" becomes "sheet.pdf", while "sheet.PDF" is kept as it is.
    if (!name.isEmpty() && !name.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
        name += QStringLiteral(".pdf");
    }
    return name;
}

// The wrapped printer joins the run too, since recording() may ask it for the page size. endRun
// undoes the two steps in reverse.
void PreviewRecorder::beginRun(RunProgress& progress) {
    SheetPrinter::beginRun(progress);
    m_printer->beginRun(progress);
}

void PreviewRecorder::endRun() noexcept {
    m_printer->endRun();
    SheetPrinter::endRun();
}

// Creates the recorder on first use, so the printer is asked for its page size once and every page
// of the preview shares that size.
PageRecorder& PreviewRecorder::recording() {
    if (m_pages) {
        return *m_pages;
    }
    std::int32_t height = 0;
    std::int32_t width = 0;
    try {
        height = m_printer->pageHeight();
        width = m_printer->pageWidth();
    } catch (const RunCancelled&) {
        // A cancel must end the run, so it is passed on before the handler below can answer it
        // with a substitute size.
        throw;
    } catch (const Error&) {
        // A printer that cannot tell its size does not stop the preview: the printable area from
        // its settings, in device pixels, is used instead.
        const QRect page = m_printer->settings().pageRect(QPrinter::DevicePixel).toRect();
        height = page.height();
        width = page.width();
    }
    m_pages = std::make_unique<PageRecorder>(width, height);
    return *m_pages;
}

void PreviewRecorder::endDoc() {
    recording().endDoc();
    sheetDelivered();
}

void PreviewRecorder::abortDoc() noexcept {
    // Doesn't go through recording(), which could ask the printer and throw out of a noexcept
    // function. Without a recorder there is nothing to abort.
    if (m_pages) {
        m_pages->abortDoc();
    }
}

// One recorded page, drawn when shown, at a scale: white paper, each picture
// scaled into its rectangle. The scaled pictures are kept while the scale
// stays.
class PreviewPage final : public QWidget {
public:
    PreviewPage(const PageRecorder& pages, QWidget* parent) : QWidget(parent), m_pages(&pages) {
        // Qt then skips erasing the background, which holds only because paintEvent fills the
        // whole widget first.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void showPage(int index, double scale) {
        // Entries are keyed by pixel size, so old ones would not be drawn wrongly, but they would
        // pile up with every zoom step or resize.
        if (scale != m_scale) {
            m_scaled.clear();
        }
        // m_index starts at -1, so the first page shown is always loaded. An index outside the
        // recording leaves no drawings and gives a blank page.
        if (index != m_index) {
            m_drawings.clear();
            if (index >= 0 && static_cast<std::size_t>(index) < m_pages->pageCount()) {
                m_drawings = m_pages->drawingsOf(static_cast<std::size_t>(index));
            }
        }
        m_index = index;
        m_scale = scale;
        resize(static_cast<int>(std::lround(m_pages->width() * scale)),
               static_cast<int>(std::lround(m_pages->height() * scale)));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        for (const PageRecorder::Drawing& d : m_drawings) {
            // Edges are rounded, not widths, so pictures that share an edge meet without gap or
            // overlap. At scale 0.25, spans 10 to 21 and 21 to 33 become 3 to 5 and 5 to 8; a
            // rounded width of 3 for the first would run into the second.
            const int left = scaled(d.rect.left);
            const int top = scaled(d.rect.top);
            const int width = scaled(d.rect.right) - left;
            const int height = scaled(d.rect.bottom) - top;
            // Skips rectangles that are empty, reversed or shrunk to nothing at this scale.
            if (width > 0 && height > 0) {
                painter.drawImage(left, top, scaledPicture(*d.picture, width, height));
            }
        }
    }

private:
    int scaled(std::int32_t v) const { return static_cast<int>(std::lround(v * m_scale)); }

    const QImage& decoded(const Picture& picture) {
        // Keyed by address, so a picture must stay alive and unchanged as long as this widget. A
        // new entry starts as a null image, which marks it as not yet decoded.
        QImage& image = m_decoded[&picture];
        if (image.isNull()) {
            image = qimageOf(picture);
        }
        return image;
    }

    // Scaled once per size with area averaging: a glyph a tenth of its
    // size stays legible, where sampling would break its strokes.
    const QImage& scaledPicture(const Picture& picture, int width, int height) {
        // The size is part of the key because one picture can appear at several sizes on a page.
        // Scaling starts from the decoded original, so zooming repeatedly loses no detail.
        QImage& image = m_scaled[{&picture, width, height}];
        if (image.isNull()) {
            image = decoded(picture).scaled(width, height, Qt::IgnoreAspectRatio,
                                            Qt::SmoothTransformation);
        }
        return image;
    }

    const PageRecorder* m_pages;
    int m_index = -1;
    double m_scale = 1;
    std::vector<PageRecorder::Drawing> m_drawings;  // of the page shown
    std::map<const Picture*, QImage> m_decoded;
    std::map<std::tuple<const Picture*, int, int>, QImage> m_scaled;
};

namespace {

QPushButton* addButton(QHBoxLayout* row, const char* name, std::string_view caption) {
    auto* button = new QPushButton(toQString(caption));
    button->setObjectName(QString::fromUtf8(name));
    // In a dialog, Qt lets Enter press an auto-default button; without this, Enter could set off
    // whichever button Qt picked.
    button->setAutoDefault(false);
    button->setAccessibleName(button->text());
    // The button has no parent until the row joins the dialog's layout, which then makes the
    // dialog its owner.
    row->addWidget(button);
    return button;
}

}  // namespace

PreviewDialog::PreviewDialog(const PageRecorder& pages, std::function<void()> savePdf,
                             QWidget* parent)
    : QDialog(parent), m_pages(&pages) {
    setObjectName(QStringLiteral("PreviewDialog"));
    setWindowTitle(toQString(printWord(PrintWord::PreviewTitle)));
    setModal(true);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("PreviewArea"));
    m_scroll->setAccessibleName(toQString(printWord(PrintWord::PreviewArea)));
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_page = new PreviewPage(pages, m_scroll);
    m_page->setObjectName(QStringLiteral("PreviewPage"));
    m_scroll->setWidget(m_page);
    // The page sets its own size from the scale, and the area must not stretch it; a page larger
    // than the view gets scroll bars.
    m_scroll->setWidgetResizable(false);
    m_scroll->viewport()->installEventFilter(this);

    auto* controls = new QHBoxLayout;
    m_previous = addButton(controls, "PreviousPageButton", printWord(PrintWord::PreviousPage));
    m_pageLabel = new QLabel;
    m_pageLabel->setObjectName(QStringLiteral("PageLabel"));
    m_pageLabel->setAccessibleName(toQString(printWord(PrintWord::PageLabel)));
    m_pageLabel->setAlignment(Qt::AlignCenter);
    m_pageLabel->setMinimumWidth(90);
    controls->addWidget(m_pageLabel);
    m_next = addButton(controls, "NextPageButton", printWord(PrintWord::NextPage));
    controls->addSpacing(16);
    QPushButton* fit = addButton(controls, "FitButton", "全体を表示");
    QPushButton* zoom = addButton(controls, "ZoomButton", "拡大");
    controls->addStretch();
    QPushButton* print = addButton(controls, "PrintButton", printWord(PrintWord::Print));
    QPushButton* pdf = addButton(controls, "SavePdfButton", printWord(PrintWord::SavePdf));
    QPushButton* close = addButton(controls, "CloseButton", printWord(PrintWord::Close));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_scroll, 1);
    layout->addLayout(controls);

    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(m_current - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(m_current + 1); });
    // Zero stands for fitting the page to the view; updatePage works out the real scale.
    connect(fit, &QPushButton::clicked, this, [this] { setZoom(0); });
    // Each press enlarges from the scale on screen, also when that came from fitting: 0.2 goes to
    // 0.3, then 0.45, 0.675 and finally 1.0, where it stops.
    connect(zoom, &QPushButton::clicked, this,
            [this] { setZoom(std::min(1.5 * m_shownScale, 1.0)); });
    connect(print, &QPushButton::clicked, this, &QDialog::accept);
    // Saving leaves the dialog open, unlike the print and close buttons, which end it with accept
    // and reject.
    connect(pdf, &QPushButton::clicked, this, [savePdf = std::move(savePdf)] { savePdf(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // The arrows turn pages wherever the focus is; the buttons would take
    // them to move the focus.
    for (const auto& [key, step] : {std::pair{Qt::Key_Left, -1}, std::pair{Qt::Key_PageUp, -1},
                                    std::pair{Qt::Key_Right, 1}, std::pair{Qt::Key_PageDown, 1}}) {
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        connect(shortcut, &QShortcut::activated, this,
                [this, pages = step] { showPage(m_current + pages); });
    }

    fitScreen();
    print->setFocus();
    updatePage();
}

PreviewDialog::~PreviewDialog() = default;

void PreviewDialog::fitScreen() {
    QScreen* screen =
        parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    // The window system's frame comes on top. Until the window system has
    // told its size (some time after the dialog is shown), the style's
    // title bar stands in for it.
    const QSize frame =
        (frameGeometry().size() - size())
            .expandedTo(QSize(8, style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8));
    const QSize most = QSize(static_cast<int>(available.width() * kScreenShare),
                             static_cast<int>(available.height() * kScreenShare)) -
                       frame;
    // As tall as it may be, up to 860; as wide as a portrait page then needs,
    // and never narrower than its row of buttons.
    const int height = std::min(860, most.height());
    // At height 860 the width is 720; at 600 it is 502, raised to the layout's minimum if that is
    // larger. The screen limit in the resize below has the last word.
    const int width = std::max(720 * height / 860, minimumSizeHint().width());
    resize(std::min(width, most.width()), height);
    if (isVisible()) {
        // Wholly on the screen, however the window it belongs to lies.
        const QRect outer = frameGeometry();
        // QRect::right() is the last pixel inside, hence the + 1: on a screen from 0 to 1919, a
        // frame 800 wide may start at 1120 at most. The inner max keeps clamp's bounds in order
        // when the frame is wider than the screen, which then lines up at the left.
        const int left =
            std::clamp(outer.left(), available.left(),
                       std::max(available.left(), available.right() + 1 - outer.width()));
        const int top =
            std::clamp(outer.top(), available.top(),
                       std::max(available.top(), available.bottom() + 1 - outer.height()));
        move(left, top);
    }
}

void PreviewDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    fitScreen();  // with the frame the window system may have given it by now
}

void PreviewDialog::showPage(int index) {
    const int count = static_cast<int>(m_pages->pageCount());
    // The arrow keys call this at either end too, so the index is clamped: with 3 pages, 3 becomes
    // 2. With no pages it stays 0.
    m_current = std::clamp(index, 0, std::max(count - 1, 0));
    updatePage();
}

void PreviewDialog::setZoom(double zoom) {
    m_zoom = zoom;
    updatePage();
}

// Brings label, buttons and page in line with m_current and m_zoom, so callers set those first.
void PreviewDialog::updatePage() {
    const int count = static_cast<int>(m_pages->pageCount());
    m_pageLabel->setText(
        toQString(fillPrintWord(PrintWord::PageOf, count == 0 ? 0 : m_current + 1, count)));
    m_previous->setEnabled(m_current > 0);
    m_next->setEnabled(m_current + 1 < count);
    double scale = m_zoom;
    if (scale <= 0) {
        // The 16 pixels leave a margin, so a fitted page calls up no scroll bars. A view of 716 by
        // 800 leaves 700 by 784; a page of 4960 by 7016 gives 0.141 and 0.112, and the smaller one
        // shows it whole.
        const QSize room = m_scroll->viewport()->size() - QSize(16, 16);
        scale = std::min(static_cast<double>(room.width()) / std::max(m_pages->width(), 1),
                         static_cast<double>(room.height()) / std::max(m_pages->height(), 1));
        // A view smaller than the margin would give a zero or negative scale.
        scale = std::max(scale, 0.01);
    }
    m_shownScale = scale;
    m_page->showPage(m_current, scale);
}

bool PreviewDialog::eventFilter(QObject* watched, QEvent* event) {
    // Fit follows the room the view has, which the layout gives it after
    // the dialog itself has been resized.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_zoom <= 0) {
        updatePage();
    }
    // The filter only watches; the resize still goes on to the viewport.
    return QDialog::eventFilter(watched, event);
}

}  // namespace horomi
