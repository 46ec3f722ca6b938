#include "main_window.h"

#include <array>
#include <exception>

#include <QEvent>
#include <QGuiApplication>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "command_button.h"
#include "error_report.h"
#include "printer_setup.h"
#include "qt_glue.h"
#include "sheet_count_box.h"
#include "window_controls.h"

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
    bool showsDigits() const { return m_armed; }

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

// Where a face of the original design is missing, the same pixel height in a
// face that shows Japanese text.
void installFontSubstitutes() {
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans"), QStringLiteral("IPAPGothic")});
    QFont::insertSubstitutions(QStringLiteral("ＭＳ Ｐゴシック"),
                               {QStringLiteral("IPAPGothic"), QStringLiteral("DejaVu Sans")});
}

QFont fontOf(const ControlLook& look) {
    QFont font(look.face == Face::Tahoma ? QStringLiteral("Tahoma") : QStringLiteral("ＭＳ Ｐゴシック"));
    font.setPixelSize(look.pixelSize);
    font.setBold(look.bold);
    return font;
}

QColor colourOf(Ink ink) { return QColor::fromRgb(static_cast<QRgb>(ink)); }

template <Family F>
void runFamilyOf(TForm1& window) {
    window.worksheets().runFamily(F);
}

struct HiddenControl {
    std::string_view name;
    std::string_view caption;
    void (*run)(TForm1&);
};

// The controls whose operations the visible commands are built from; never shown.
const std::array<HiddenControl, 17> kHiddenControls{{
    {"BitBtn1", "印刷",
     [](TForm1& w) {
         w.worksheets().printer().beginCommand();
         w.worksheets().PrintWorksheets();
     }},
    {"BitBtn2", "グラフィック", [](TForm1& w) { w.worksheets().SelectGlyph(); }},
    {"BitBtn3", "テスト", [](TForm1& w) { w.worksheets().FillTestProblems(); }},
    {"BitBtn50", "初期化", [](TForm1& w) { w.worksheets().ClearProblems(); }},
    {"Button1", "プリンタセットアップ", [](TForm1& w) { w.Button1Click(); }},
    {"Button2", "2+2+2", runFamilyOf<Family::TwoPlusTwoPlusTwo>},
    {"Button3", "9+1+2", runFamilyOf<Family::NinePlusOnePlusTwo>},
    {"Button4", "9-2-2", runFamilyOf<Family::NineMinusTwoMinusTwo>},
    {"Button5", "10-2-2", runFamilyOf<Family::TenMinusTwoMinusTwo>},
    {"Button6", "12-2-2", runFamilyOf<Family::TwelveMinusTwoMinusTwo>},
    {"Button7", "9-3+2", runFamilyOf<Family::NineMinusThreePlusTwo>},
    {"Button8", "3+3-2", runFamilyOf<Family::ThreePlusThreeMinusTwo>},
    {"Button9", "9+1-2", runFamilyOf<Family::NinePlusOneMinusTwo>},
    {"Button10", "10-3+2", runFamilyOf<Family::TenMinusThreePlusTwo>},
    {"Button11", "12-2+2", runFamilyOf<Family::TwelveMinusTwoPlusTwo>},
    {"Button14", "swap", [](TForm1& w) { w.worksheets().ShuffleProblems(); }},
    {"Button15", "rndtest", [](TForm1& w) { w.DrawRandomDigits(); }},
}};

}  // namespace

TForm1::TForm1(RandomSource& random, Printer& printer, QPrinter& setupPrinter,
               PrinterSetup& setup, ErrorReport& errors, QWidget* parent)
    : QWidget(parent, Qt::Window), m_setupPrinter(&setupPrinter), m_setup(&setup),
      m_errors(&errors) {
    setObjectName(QStringLiteral("Form1"));
    installFontSubstitutes();
    buildControls();
    m_worksheets = std::make_unique<Worksheets>(random, printer, m_glyphs, *m_sheetCount);
    bindCommands();
    m_worksheets->FormCreate();
}

TForm1::~TForm1() = default;

void TForm1::buildControls() {
    setWindowTitle(toQString(kWindowCaption));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(kClientWidth, kClientHeight);
    QPalette windowPalette = palette();
    windowPalette.setColor(QPalette::Window, QColor::fromRgb(kWindowColour));
    windowPalette.setColor(QPalette::WindowText, Qt::white);
    setPalette(windowPalette);
    setAutoFillBackground(true);
    QFont windowFont(QStringLiteral("Tahoma"));
    windowFont.setPixelSize(11);
    setFont(windowFont);

    // Creation order is stacking order: picture and labels, the digit
    // overlay, then the buttons and the box above it.
    auto* decoration = new QLabel(this);
    decoration->setObjectName(toQString(kDecoration.name));
    decoration->setGeometry(kDecoration.left, kDecoration.top, kDecoration.width, kDecoration.height);
    decoration->setPixmap(QPixmap::fromImage(embeddedImage("Image16.png")));
    decoration->setScaledContents(true);  // stretched, proportions not kept

    for (const ControlLook& look : kLabels) {
        auto* label = new QLabel(toQString(look.caption), this);
        label->setObjectName(toQString(look.name));
        label->setGeometry(look.left, look.top, look.width, look.height);
        label->setFont(fontOf(look));
        QPalette p = label->palette();
        p.setColor(QPalette::WindowText, colourOf(look.ink));
        label->setPalette(p);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    m_digits = new DigitOverlay(this);
    m_digits->setGeometry(0, 0, kClientWidth, kClientHeight);

    QWidget* previous = nullptr;
    for (const ControlLook& look : kButtons) {
        auto* button = new CommandButton(toQString(look.caption), this);
        button->setObjectName(toQString(look.name));
        button->setGeometry(look.left, look.top, look.width, look.height);
        button->setFont(fontOf(look));
        button->setFocusPolicy(Qt::StrongFocus);
        QPalette p = button->palette();
        p.setColor(QPalette::ButtonText, colourOf(look.ink));
        button->setPalette(p);
        if (previous != nullptr) {
            setTabOrder(previous, button);
        }
        previous = button;
    }
    if (auto* printerButton = findChild<QPushButton*>(QStringLiteral("BitBtn8"))) {
        printerButton->setIcon(QIcon(QPixmap::fromImage(embeddedImage("printer.png"))));
        printerButton->setIconSize(QSize(16, 16));
    }

    m_sheetCount = new SheetCountBox(this);
    m_sheetCount->setObjectName(toQString(kSheetCountBox.name));
    m_sheetCount->setGeometry(kSheetCountBox.left, kSheetCountBox.top, kSheetCountBox.width,
                              kSheetCountBox.height);
    m_sheetCount->setFont(fontOf(kSheetCountBox));
    QPalette p = m_sheetCount->palette();
    p.setColor(QPalette::Text, colourOf(kSheetCountBox.ink));
    // The window's white text colour would make the spin arrows invisible.
    p.setColor(QPalette::WindowText, Qt::black);
    p.setColor(QPalette::ButtonText, Qt::black);
    m_sheetCount->setPalette(p);
    m_sheetCount->setText(std::string(kSheetCountBox.caption));
    setTabOrder(previous, m_sheetCount);

    findChild<QPushButton*>(QStringLiteral("BitBtn4"))->setFocus();
}

void TForm1::bindCommands() {
    for (const WorksheetCommand& command : kWorksheetCommands) {
        auto* button = findChild<QPushButton*>(toQString(command.control));
        connect(button, &QPushButton::clicked, this,
                [this, &command] { guarded([&] { m_worksheets->run(command); }); });
    }
    for (const MixedCommand& command : kMixedCommands) {
        auto* button = findChild<QPushButton*>(toQString(command.control));
        connect(button, &QPushButton::clicked, this,
                [this, &command] { guarded([&] { m_worksheets->run(command); }); });
    }
    connect(findChild<QPushButton*>(QStringLiteral("BitBtn8")), &QPushButton::clicked, this,
            [this] { guarded([this] { Button1Click(); }); });
}

template <typename Handler>
void TForm1::guarded(Handler&& handler) {
    try {
        handler();
    } catch (const std::exception& error) {
        m_errors->show(this, errorReportText(QString::fromUtf8(error.what())));
    }
}

bool TForm1::runHiddenControl(std::string_view name) {
    for (const HiddenControl& control : kHiddenControls) {
        if (control.name == name) {
            guarded([&] { control.run(*this); });
            return true;
        }
    }
    return false;
}

void TForm1::Button1Click() { m_setup->exec(this, *m_setupPrinter); }

void TForm1::DrawRandomDigits() { m_digits->show(m_worksheets->DrawRandomDigits()); }

void TForm1::changeEvent(QEvent* event) {
    // The frame cannot be dragged to another size, but maximising enlarges
    // the navy area; every control keeps its place.
    if (event->type() == QEvent::WindowStateChange) {
        if (windowState() & Qt::WindowMaximized) {
            setMinimumSize(kClientWidth, kClientHeight);
            setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        } else {
            setFixedSize(kClientWidth, kClientHeight);
        }
    }
    QWidget::changeEvent(event);
}

}  // namespace horomi
