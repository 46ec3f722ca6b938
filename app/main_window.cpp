#include "app/main_window.h"

#include <array>
#include <chrono>
#include <exception>
#include <optional>

#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRect>
#include <QWindow>

#include "api/window_layout.h"
#include "app/command_button.h"
#include "app/error_report.h"
#include "app/login_dialog.h"
#include "app/pdf_export.h"
#include "app/preview_dialog.h"
#include "app/print_run.h"
#include "app/printer_setup.h"
#include "app/qt_glue.h"
#include "app/settings_store.h"
#include "app/sheet_count_box.h"
#include "app/wait_off_thread.h"
#include "messages/wording.h"
#include "platform/print_server.h"
#include "platform/sheet_printer.h"
#include "printing/error.h"
#include "printing/page_recorder.h"
#include "printing/pdf_pictures.h"

namespace horomi {

// Digits written straight onto the window: above the labels and the picture,
// below the buttons and the box. They show until the next repaint.
class DigitOverlay final : public QWidget {
public:
    explicit DigitOverlay(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    void show(const std::array<RandomDigit, 100>& digits) {
        m_digits = digits;
        m_armed = true;
        repaint();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!m_armed) {
            return;
        }
        m_armed = false;  // the next repaint draws none
        QPainter painter(this);
        painter.setFont(QFont());
        painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(Qt::white);
        // The system's text colour, not the window's white caption colour.
        painter.setPen(QGuiApplication::palette().color(QPalette::WindowText));
        const int ascent = painter.fontMetrics().ascent();
        for (const RandomDigit& d : m_digits) {
            painter.drawText(d.x, d.y + ascent, QString::number(d.digit));
        }
    }

private:
    std::array<RandomDigit, 100> m_digits{};
    bool m_armed = false;
};

namespace {

// How long the printer settings wait for the print server's answers, all of
// them, before they open without its printers.
constexpr std::chrono::milliseconds kPrintServerProbe{1000};

// Where a face of the original design is missing, the same pixel height in a
// face that shows Japanese text.
void installFontSubstitutes() {
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("IPAPGothic")});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                               {QStringLiteral("IPAPGothic"), QStringLiteral("DejaVu Sans")});
}

QFont fontOf(Face face, std::int32_t pixelSize, bool bold) {
    QFont font(face == Face::Tahoma ? QStringLiteral("Tahoma") : QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}
QFont fontOf(const ControlLook& look) { return fontOf(look.face, look.pixelSize, look.bold); }

QColor colourOf(TextColour colour) { return QColor::fromRgb(static_cast<QRgb>(colour)); }

// The colours a kind of control takes: its own colour in one palette role, and
// fixed colours where the window's own would not show.
struct FixedColour {
    QPalette::ColorRole role;
    Qt::GlobalColor colour;
};
struct ControlColours {
    QPalette::ColorRole ownRole;
    std::array<FixedColour, 2> fixed;  // NoRole where unused
};
constexpr FixedColour kUnused{QPalette::NoRole, Qt::transparent};

// White captions on navy; the window's own colour is its background.
constexpr ControlColours kWindowColours{QPalette::Window,
                                        {{{QPalette::WindowText, Qt::white}, kUnused}}};
constexpr ControlColours kLabelColours{QPalette::WindowText, {{kUnused, kUnused}}};
constexpr ControlColours kButtonColours{QPalette::ButtonText, {{kUnused, kUnused}}};
// The window's white text colour would make the spin arrows invisible.
constexpr ControlColours kSheetCountColours{
    QPalette::Text, {{{QPalette::WindowText, Qt::black}, {QPalette::ButtonText, Qt::black}}}};
// The indicator is drawn in Base with its mark in Text: a white box with a
// black mark stands out on navy.
constexpr ControlColours kCheckBoxColours{
    QPalette::WindowText, {{{QPalette::Base, Qt::white}, {QPalette::Text, Qt::black}}}};

void setColours(QWidget& widget, const QColor& own, const ControlColours& colours) {
    QPalette palette = widget.palette();
    palette.setColor(colours.ownRole, own);
    for (const FixedColour& fixed : colours.fixed) {
        if (fixed.role != QPalette::NoRole) {
            palette.setColor(fixed.role, fixed.colour);
        }
    }
    widget.setPalette(palette);
}

void placeControl(QWidget& widget, std::string_view name, const QRect& place) {
    widget.setObjectName(toQString(name));
    widget.setGeometry(place);
}

// The one way a control of the window is named, placed and styled.
void styleControl(QWidget& widget, std::string_view name, const QRect& place, const QFont& font,
                  const QColor& colour, const ControlColours& colours) {
    placeControl(widget, name, place);
    widget.setFont(font);
    setColours(widget, colour, colours);
}
void styleControl(QWidget& widget, const ControlLook& look, const ControlColours& colours) {
    styleControl(widget, look.name, QRect(look.left, look.top, look.width, look.height),
                 fontOf(look), colourOf(look.colour), colours);
}

template <Family F>
void appendFamilyOf(MainWindow&, Worksheets& worksheets) {
    worksheets.appendFamily(F);
}

struct HiddenControl {
    std::string_view name;
    std::string_view caption;
    void (*run)(MainWindow&, Worksheets&);
};

// The controls whose operations the visible commands are built from; never shown.
const std::array<HiddenControl, 17> kHiddenControls{{
    {"BitBtn1", "印刷", [](MainWindow& window, Worksheets&) { window.printList(); }},
    {"BitBtn2", "グラフィック", [](MainWindow&, Worksheets& w) { w.selectGlyph(); }},
    {"BitBtn3", "テスト", [](MainWindow&, Worksheets& w) { w.fillTestProblems(); }},
    {"BitBtn50", "初期化", [](MainWindow&, Worksheets& w) { w.clearProblems(); }},
    {"Button1", "プリンタセットアップ",
     [](MainWindow& window, Worksheets&) { window.openPrinterSettings(); }},
    {"Button2", "2+2+2", appendFamilyOf<Family::TwoPlusTwoPlusTwo>},
    {"Button3", "9+1+2", appendFamilyOf<Family::NinePlusOnePlusTwo>},
    {"Button4", "9-2-2", appendFamilyOf<Family::NineMinusTwoMinusTwo>},
    {"Button5", "10-2-2", appendFamilyOf<Family::TenMinusTwoMinusTwo>},
    {"Button6", "12-2-2", appendFamilyOf<Family::TwelveMinusTwoMinusTwo>},
    {"Button7", "9-3+2", appendFamilyOf<Family::NineMinusThreePlusTwo>},
    {"Button8", "3+3-2", appendFamilyOf<Family::ThreePlusThreeMinusTwo>},
    {"Button9", "9+1-2", appendFamilyOf<Family::NinePlusOneMinusTwo>},
    {"Button10", "10-3+2", appendFamilyOf<Family::TenMinusThreePlusTwo>},
    {"Button11", "12-2+2", appendFamilyOf<Family::TwelveMinusTwoPlusTwo>},
    {"Button14", "swap", [](MainWindow&, Worksheets& w) { w.shuffleProblems(); }},
    {"Button15", "rndtest", [](MainWindow& window, Worksheets&) { window.drawRandomDigits(); }},
}};

}  // namespace

MainWindow::MainWindow(RandomSource& random, const PdfPictureSet& pictures, SheetPrinter& printer,
                       PrinterSetup& setup, ErrorReport& errors, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_pictures(&pictures),
      m_printer(&printer),
      m_setup(&setup),
      m_errors(&errors),
      m_workbook(std::make_unique<Workbook>(random, pictures.glyphs())) {
    setObjectName(QStringLiteral("Form1"));
    installFontSubstitutes();
    buildControls();
    m_loginDialog = std::make_unique<LoginDialogPrompt>();
    m_login = std::make_unique<LoginRelay>(*this, *m_loginDialog);
    m_printer->setAskLogin(
        [relay = m_login.get()](const LoginQuestion& question) { return relay->ask(question); });
}

MainWindow::~MainWindow() {
    // The printer may outlive the window: its questions are declined from now.
    m_login->stop();
    m_printer->setAskLogin([](const LoginQuestion&) { return std::optional<Login>(); });
}

void MainWindow::setLoginPrompt(LoginPrompt& prompt) { m_login->setPrompt(prompt); }

void MainWindow::buildControls() {
    setUpFrame();
    // Creation order is stacking order: picture and labels, the digit
    // overlay, then the buttons and the box above it.
    auto* decoration = new QLabel(this);
    placeControl(*decoration, kDecoration.name,
                 QRect(kDecoration.left, kDecoration.top, kDecoration.width, kDecoration.height));
    decoration->setPixmap(QPixmap::fromImage(embeddedImage("Image16.png")));
    decoration->setScaledContents(true);  // stretched, proportions not kept
    for (const ControlLook& look : kLabels) {
        auto* label = new QLabel(toQString(look.caption), this);
        styleControl(*label, look, kLabelColours);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }
    m_digits = new DigitOverlay(this);
    m_digits->setGeometry(0, 0, kClientWidth, kClientHeight);

    QWidget* last = addButtons();
    m_sheetCount = new SheetCountBox(this);
    styleControl(*m_sheetCount, kSheetCountBox, kSheetCountColours);
    m_sheetCount->setText(std::string(kSheetCountBox.caption));
    m_sheetCount->setAccessibleName(toQString(kSheetCountLabel.caption));
    setTabOrder(last, m_sheetCount);
    last = m_sheetCount;
    for (const ControlLook& look : kCheckBoxes) {
        auto* box = new QCheckBox(toQString(look.caption), this);
        styleControl(*box, look, kCheckBoxColours);
        box->setFocusPolicy(Qt::StrongFocus);
        box->setAccessibleName(toQString(look.caption));
        setTabOrder(last, box);
        last = box;
        (look.name == kAnswerKeyBox.name ? m_answerKeys : m_preview) = box;
    }
    m_pdfFileDialog = std::make_unique<PdfFileDialog>();
    m_pdfFile = m_pdfFileDialog.get();
}

void MainWindow::setUpFrame() {
    setWindowTitle(toQString(kWindowCaption));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The frame cannot be dragged to another size, yet the window can be
    // maximised: a maximum size equal to the minimum would grey maximising
    // out. So there is only a minimum, and the size may grow only in steps
    // larger than any screen (resizeEvent), which leaves a dragged frame at
    // the same size. Window managers set such steps aside when they maximise.
    constexpr int kSizeStep = 1 << 14;
    setMinimumSize(kClientWidth, kClientHeight);
    resize(kClientWidth, kClientHeight);
    setBaseSize(kClientWidth, kClientHeight);
    setSizeIncrement(kSizeStep, kSizeStep);
    setColours(*this, QColor::fromRgb(kWindowColour), kWindowColours);
    setAutoFillBackground(true);
    setFont(fontOf(Face::Tahoma, 11, false));
}

QWidget* MainWindow::addButtons() {
    // The one button table: each row's button is made, placed and bound here.
    QWidget* previous = nullptr;
    for (const ButtonRow& row : kButtons) {
        auto* button = new CommandButton(toQString(row.caption), this);
        const TextLook look = lookOf(row.face);
        styleControl(*button, row.name,
                     QRect(row.place.left, row.place.top, row.place.width, row.place.height),
                     fontOf(look.face, look.pixelSize, look.bold), colourOf(look.colour),
                     kButtonColours);
        button->setFocusPolicy(Qt::StrongFocus);
        // A caption such as "20" says nothing without the row it stands in.
        button->setAccessibleName(toQString(spokenName(row)));
        if (row.command.kind == CommandKind::PrinterSettings) {
            button->setIcon(QIcon(QPixmap::fromImage(embeddedImage("printer.png"))));
            button->setIconSize(QSize(16, 16));
        }
        connect(button, &QPushButton::clicked, this, [this, &row] { runCommand(row.command); });
        if (previous != nullptr) {
            setTabOrder(previous, button);
        } else {
            button->setFocus();
        }
        previous = button;
    }
    return previous;
}

template <typename Handler>
void MainWindow::guarded(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        m_errors->show(this, errorReportText(QString::fromUtf8(error.what())));
    }
}

bool MainWindow::runHiddenControl(std::string_view name) {
    for (const HiddenControl& control : kHiddenControls) {
        if (control.name == name) {
            guarded([&] { control.run(*this, m_workbook->worksheets()); });
            return true;
        }
    }
    return false;
}

void MainWindow::runCommand(const Command& command) {
    if (command.kind == CommandKind::PrinterSettings) {
        guarded([this] { openPrinterSettings(); });
        return;
    }
    if (m_run != nullptr) {
        return;  // one run at a time
    }
    // The box shows its text after the press while the press runs.
    const std::string text = m_sheetCount->text();
    m_sheetCount->setText(countTextAfter(command, text));
    const RunOptions options{m_answerKeys->isChecked()};
    const auto work = [this, &command, text, options](Printer& printer) {
        m_workbook->press(command, text, options, printer);
    };
    if (m_preview->isChecked()) {
        preview(work);
    } else {
        runPrinting(work);
    }
}

void MainWindow::printList() {
    if (m_run != nullptr) {
        return;
    }
    const std::int32_t sheets = m_sheetCount->sheetCount();
    const RunOptions options{m_answerKeys->isChecked()};
    const auto work = [this, sheets, options](Printer& printer) {
        m_workbook->worksheets().printSheets(sheets, printer, options);
    };
    if (m_preview->isChecked()) {
        preview(work);
    } else {
        runPrinting(work);
    }
}

void MainWindow::preview(const std::function<void(Printer&)>& work) {
    // Prepared as a press is printed: counted, cancelled by キャンセル, Escape
    // or closing the window, and then nothing is shown.
    PreviewRecorder recording(*m_printer);
    if (!runPrinting(work, recording, *this)) {
        return;
    }
    const std::unique_ptr<PageRecorder> recorder = recording.take();
    if (!recorder) {
        return;
    }
    PreviewDialog* dialog = nullptr;
    const auto savePdf = [this, &recorder, &dialog] {
        const QString file = m_pdfFile->ask(dialog);
        if (file.isEmpty()) {
            return;
        }
        PdfFileWriter writer(
            m_printer->settings(),
            pdfPageGeometry(m_printer->settings(), recorder->width(), recorder->height()),
            *m_pictures, file);
        runPrinting([&recorder](Printer& printer) { recorder->replay(printer); }, writer, *dialog);
        if (m_closeAfterRun) {
            dialog->reject();
        }
    };
    PreviewDialog shown(*recorder, savePdf, this);
    dialog = &shown;
    if (shown.exec() == QDialog::Accepted) {
        runPrinting([&recorder](Printer& printer) { recorder->replay(printer); });
    }
}

void MainWindow::runPrinting(const std::function<void(Printer&)>& work) {
    runPrinting(work, *m_printer, *this);
}

bool MainWindow::runPrinting(const std::function<void(Printer&)>& work, SheetPrinter& printer,
                             QWidget& window) {
    PrintRun run(window, printer);
    m_run = &run;
    m_login->watch(&run.cancelRequested());
    bool ended = false;
    guarded([&] {
        run.exec(work);
        ended = !run.cancelled();
    });
    m_login->watch(nullptr);
    m_run = nullptr;
    reportGoneQueue();
    if (m_closeAfterRun) {
        close();
        return false;
    }
    return ended;
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Closing stops a run as cancel does, and the printer settings before
    // they open; the window goes once the wait under way has ended.
    if (m_run != nullptr || m_askingServer) {
        if (m_run != nullptr) {
            m_run->cancel();
        }
        m_closeAfterRun = true;
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void MainWindow::openPrinterSettings() {
    // The dialog asks the print server for its printers, and each printer
    // for its options and paper sizes, and would wait on a server that does
    // not answer for as long as it takes: ask all of it first, off this
    // thread and bounded, and show a server that leaves any of it unanswered
    // as no printers, so that a PDF file can still be chosen.
    bool answers = false;
    std::exception_ptr failure;
    m_askingServer = true;
    try {
        waitOffThread(*this, [&answers] { answers = printerSettingsAnswer(kPrintServerProbe); });
    } catch (...) {
        failure = std::current_exception();
    }
    m_askingServer = false;
    if (m_closeAfterRun) {
        close();
        return;
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    std::optional<PrintServerMuted> muted;
    if (!answers) {
        muted.emplace();
    }
    selectKeptQueue();
    m_setup->exec(this, m_printer->settings());
    storeChoices();
}

void MainWindow::rememberChoices(SettingsStore& store, KeptQueue& queue) {
    const Choices choices = store.load();
    applyPrinterChoices(choices, m_printer->settings());
    queue.keepQueue(choices.queue.toStdString());
    m_answerKeys->setChecked(choices.answerKeys);
    m_preview->setChecked(choices.preview);
    m_store = &store;
    m_keptQueue = &queue;
    for (QCheckBox* box : {m_answerKeys, m_preview}) {
        connect(box, &QCheckBox::toggled, this, [this] { storeChoices(); });
    }
}

void MainWindow::storeChoices() {
    if (m_store == nullptr) {
        return;
    }
    Choices choices;
    readPrinterChoices(m_printer->settings(), choices);
    if (choices.queue.isEmpty() && choices.pdfFile.isEmpty()) {
        choices.queue = QString::fromStdString(m_keptQueue->keptQueue());
    }
    choices.answerKeys = m_answerKeys->isChecked();
    choices.preview = m_preview->isChecked();
    m_store->save(choices);
}

void MainWindow::selectKeptQueue() {
    if (m_keptQueue == nullptr) {
        return;
    }
    QPrinter& settings = m_printer->settings();
    const QString kept = QString::fromStdString(m_keptQueue->keptQueue());
    if (kept.isEmpty() || !settings.outputFileName().isEmpty() ||
        !settings.printerName().isEmpty()) {
        return;
    }
    // Asked only once the server answered; a muted server lists nothing.
    if (QPrinterInfo::availablePrinterNames().contains(kept)) {
        settings.setPrinterName(kept);
    }
}

void MainWindow::reportGoneQueue() {
    if (m_keptQueue == nullptr) {
        return;
    }
    const std::string gone = m_keptQueue->takeGoneQueue();
    if (gone.empty()) {
        return;
    }
    storeChoices();  // without the queue that is gone
    m_errors->show(
        this,
        errorReportText(QString::fromStdString(wording(Cause::KeptQueueGone, {.queue = gone}))));
}

void MainWindow::drawRandomDigits() { m_digits->show(m_workbook->worksheets().randomDigits()); }

void MainWindow::resizeEvent(QResizeEvent* event) {
    // The window system learns the size steps only from the window itself,
    // which exists by the first resize event, before it is first shown.
    QWindow* window = windowHandle();
    if (window != nullptr && window->sizeIncrement() != sizeIncrement()) {
        window->setBaseSize(baseSize());
        window->setSizeIncrement(sizeIncrement());
    }
    QWidget::resizeEvent(event);
}

}  // namespace horomi
