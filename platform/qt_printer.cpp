#include "platform/qt_printer.h"

#include <array>
#include <cstddef>
#include <optional>
#include <utility>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRect>
#include <QTemporaryFile>

#include "printing/error.h"
#if HOROMI_USE_CUPS
#include "platform/cups_spooler.h"
#endif

namespace horomi {
namespace {

// Shown as it stands; the window's error report adds the final stop.
constexpr const char* kNoDefaultPrinter = "デフォルトプリンタが存在しません";

enum class Target { File, Queue };

std::string toUtf8(const QString& text) { return text.toUtf8().toStdString(); }

// The name of the n-th file of a command (n from 1): the chosen name, then
// "sheet-2.pdf", "sheet-3.pdf", ... beside it.
QString numberedFileName(const QString& chosen, int n) {
    if (n <= 1) {
        return chosen;
    }
    const QFileInfo info(chosen);
    QString name = info.completeBaseName() + QLatin1Char('-') + QString::number(n);
    if (!info.suffix().isEmpty()) {
        name += QLatin1Char('.') + info.suffix();
    }
    return info.dir().filePath(name);
}

}  // namespace

struct QtPrinter::Impl {
    // A picture as Qt draws it. Every drawing of one picture passes the same
    // QImage, so the PDF engine, which keys its images by cacheKey(),
    // embeds each picture once per job however often it is drawn.
    struct CachedImage {
        const Picture* source = nullptr;
        const std::byte* encoded = nullptr;
        QImage image;
    };

    QPrinter printer{QPrinter::HighResolution};
    // Renders the jobs that go to a file or, on Unix, to the print server.
    std::unique_ptr<QPrinter> renderer;
    std::unique_ptr<QPainter> painter;
    Target target = Target::Queue;
    std::string queue;
    QString outputFile;
    std::unique_ptr<QTemporaryFile> spoolFile;
    int filesThisCommand = 0;
    int lastJobId = 0;
    QString lastOutputFile;
    std::array<CachedImage, kSheetPictureCount> images;

    Impl() {
        // The sheets are black handwriting on white. Gray output prints with
        // black ink alone and keeps one channel per pixel in the document,
        // a third of the data of colour.
        printer.setColorMode(QPrinter::GrayScale);
        printer.setDocName(QString());
    }

    // Where a job would go now; throws when there is nowhere. Qt falls back
    // to PDF output without a file name when no print queue exists; that
    // state means no printer, never a job printed to nowhere. A program
    // started while no printer was there takes the default queue once one
    // appears, rather than asking for the printer settings.
    Target currentTarget() {
        if (!printer.outputFileName().isEmpty()) {
            return Target::File;
        }
        if (printer.printerName().isEmpty()) {
            const QPrinterInfo fallback = QPrinterInfo::defaultPrinter();
            if (!fallback.isNull()) {
                printer.setPrinterName(fallback.printerName());
            }
        }
        if (printer.outputFormat() == QPrinter::NativeFormat && !printer.printerName().isEmpty()) {
            return Target::Queue;
        }
        throw Error(kNoDefaultPrinter);
    }

    QRect pageRect() {
        currentTarget();
        return printer.pageRect(QPrinter::DevicePixel).toRect();
    }

    QPrinter& pdfRenderer(const QString& fileName) {
        if (!renderer) {
            renderer = std::make_unique<QPrinter>(QPrinter::HighResolution);
            renderer->setOutputFormat(QPrinter::PdfFormat);
        }
        // Same page, margins and resolution as the printer the setup
        // configured, so that the page rectangle is the one reported.
        renderer->setOutputFileName(fileName);
        renderer->setResolution(printer.resolution());
        renderer->setPageLayout(printer.pageLayout());
        renderer->setColorMode(QPrinter::GrayScale);
        renderer->setDocName(QString());
        return *renderer;
    }

    QPaintDevice& openDevice() {
        target = currentTarget();
        if (target == Target::File) {
            ++filesThisCommand;
            outputFile = numberedFileName(printer.outputFileName(), filesThisCommand);
            return pdfRenderer(outputFile);
        }
#if HOROMI_USE_CUPS
        queue = toUtf8(printer.printerName());
        spoolFile = std::make_unique<QTemporaryFile>();
        spoolFile->setFileTemplate(QDir::tempPath() + QStringLiteral("/horomi-job-XXXXXX.pdf"));
        if (!spoolFile->open()) {
            spoolFile.reset();
            throw Error("印刷データの一時ファイルを作れません: " + toUtf8(QDir::tempPath()));
        }
        spoolFile->close();
        return pdfRenderer(spoolFile->fileName());
#else
        return printer;
#endif
    }

    const QImage& imageOf(const Picture& picture) {
        const std::optional<std::size_t> index = sheetPictureIndex(picture.id());
        if (!index) {
            throw Error("不明な画像です");
        }
        CachedImage& cached = images[*index];
        if (cached.source != &picture || cached.encoded != picture.encoded().data()) {
            const Bitmap& bitmap = picture.bitmap();
            const std::size_t needed = static_cast<std::size_t>(bitmap.width) *
                                       static_cast<std::size_t>(bitmap.height) * 3;
            if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.rgb.size() < needed) {
                throw Error("画像を読めません");
            }
            cached.image = QImage(bitmap.rgb.data(), bitmap.width, bitmap.height,
                                  static_cast<qsizetype>(bitmap.width) * 3, QImage::Format_RGB888)
                               .copy();
            cached.source = &picture;
            cached.encoded = picture.encoded().data();
        }
        return cached.image;
    }

    void discardJob() noexcept {
        try {
            if (painter && painter->isActive()) {
#if !HOROMI_USE_CUPS
                if (target == Target::Queue) {
                    printer.abort();
                }
#endif
                painter->end();
            }
            painter.reset();
            spoolFile.reset();
            if (target == Target::File && !outputFile.isEmpty()) {
                QFile::remove(outputFile);
            }
            outputFile.clear();
        } catch (...) {
            // Nothing more can be done for a job that is being thrown away.
        }
    }
};

QtPrinter::QtPrinter() : m_impl(std::make_unique<Impl>()) {}

QtPrinter::~QtPrinter() { m_impl->discardJob(); }

QPrinter& QtPrinter::settings() { return m_impl->printer; }

std::int32_t QtPrinter::pageHeight() { return m_impl->pageRect().height(); }

std::int32_t QtPrinter::pageWidth() { return m_impl->pageRect().width(); }

void QtPrinter::beginCommand(std::int32_t) { m_impl->filesThisCommand = 0; }

void QtPrinter::beginDoc() {
    Impl& d = *m_impl;
    if (d.painter) {
        throw Error("印刷ジョブがすでに開いています");
    }
    QPaintDevice& device = d.openDevice();
    d.painter = std::make_unique<QPainter>();
    if (!d.painter->begin(&device)) {
        const bool toFile = d.target == Target::File;
        const QString file = d.outputFile;
        d.painter.reset();
        d.spoolFile.reset();
        d.outputFile.clear();
        if (toFile) {
            throw Error("ファイル「" + toUtf8(file) + "」に書き込めません");
        }
        throw Error("印刷ジョブを開始できません");
    }
}

void QtPrinter::stretchDraw(const Rect& rect, const Picture& picture) {
    Impl& d = *m_impl;
    if (!d.painter) {
        throw Error("印刷ジョブが開いていません");
    }
    if (rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    // QRect's two-corner form would include the right and bottom edges.
    d.painter->drawImage(QRect(rect.left, rect.top, rect.width(), rect.height()),
                         d.imageOf(picture));
}

void QtPrinter::endDoc() {
    Impl& d = *m_impl;
    if (!d.painter) {
        throw Error("印刷ジョブが開いていません");
    }
    const bool ended = d.painter->end();
    d.painter.reset();
    if (d.target == Target::File) {
        const QString file = std::exchange(d.outputFile, QString());
        // The PDF engine reports no failed write; an empty file is one.
        if (!ended || QFileInfo(file).size() == 0) {
            QFile::remove(file);
            throw Error("ファイル「" + toUtf8(file) + "」に書き込めません");
        }
        d.lastJobId = 0;
        d.lastOutputFile = file;
        sheetDelivered();
        return;
    }
#if HOROMI_USE_CUPS
    // The temporary file goes when this returns or throws.
    const std::unique_ptr<QTemporaryFile> spoolFile = std::move(d.spoolFile);
    if (!ended) {
        throw Error("印刷データを作れません");
    }
    d.lastJobId = submitPdfJob(d.queue, QFile::encodeName(spoolFile->fileName()).toStdString());
#else
    if (!ended) {
        throw Error("印刷ジョブを送信できませんでした");
    }
    d.lastJobId = 0;
#endif
    d.lastOutputFile.clear();
    sheetDelivered();
}

void QtPrinter::abortDoc() noexcept { m_impl->discardJob(); }

int QtPrinter::lastJobId() const { return m_impl->lastJobId; }

std::string QtPrinter::lastOutputFile() const { return toUtf8(m_impl->lastOutputFile); }

}  // namespace horomi
