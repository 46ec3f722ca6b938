/*
 * Keeps the user's printer and window choices between sessions in an INI file, and carries them
 * between a Choices value and a QPrinter. load() and save() share the keys and the text spellings
 * of the values, so a change to one needs the same change in the other. readPrinterChoices() and
 * applyPrinterChoices() handle the printer's part and leave the two window flags alone. The queue
 * name is read from the printer but not applied to it; PdfJobPrinterKeptQueue passes such names to
 * the printer instead.
 */
#include "app/settings_store.h"

#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPrinter>
#include <QSettings>

#include "platform/pdf_job_printer.h"
#include "platform/print_server.h"

namespace horomi {
namespace {

// The keys of the file; nothing else is ever written.
const QString kQueue = QStringLiteral("printer/queue");
const QString kPdfFile = QStringLiteral("printer/pdfFile");
const QString kPaper = QStringLiteral("printer/paper");
const QString kOrientation = QStringLiteral("printer/orientation");
const QString kAnswerKeys = QStringLiteral("window/answerKeys");
const QString kPreview = QStringLiteral("window/preview");

// The QSettings object is made only to learn which path Qt uses for the user's scope; nothing is
// written through it.
QString defaultFile() {
    const QSettings settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("horomi"),
                             QStringLiteral("horomi"));
    return settings.fileName();
}

// A paper size by its key, or nullopt for a key Qt does not know.
std::optional<QPageSize> paperOf(const QString& key) {
    for (int id = 0; id <= QPageSize::LastPageSize; ++id) {
        const QPageSize size(static_cast<QPageSize::PageSizeId>(id));
        // Custom has an id in this range but no size of its own, so isValid() passes over it. Keys
        // must match exactly, case included.
        if (size.isValid() && size.key() == key) {
            return size;
        }
    }
    return std::nullopt;
}

// Only a value held as a string counts. A missing key gives an empty string, and so does an
// unquoted a,b in the file, which QSettings reads as a list.
QString textOf(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

// Exactly "true" switches a flag on; a missing key, "1" or "TRUE" reads as false.
bool flagOf(const QSettings& settings, const QString& key) {
    return textOf(settings, key) == QStringLiteral("true");
}

}  // namespace

SettingsStore::SettingsStore() : m_file(defaultFile()) {}

SettingsStore::SettingsStore(QString file) : m_file(std::move(file)) {}

Choices SettingsStore::load() const {
    Choices choices;
    if (!QFileInfo(m_file).isFile()) {
        return choices;
    }
    const QSettings settings(m_file, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        return choices;
    }
    choices.queue = textOf(settings, kQueue);
    choices.pdfFile = textOf(settings, kPdfFile);
    // Should the file name both a queue and a PDF file, the PDF file wins.
    if (!choices.pdfFile.isEmpty()) {
        choices.queue.clear();  // one place for the sheets
    }
    const QString paper = textOf(settings, kPaper);
    if (paperOf(paper)) {
        choices.paper = paper;
    }
    const QString orientation = textOf(settings, kOrientation);
    if (orientation == QStringLiteral("portrait")) {
        choices.orientation = QPageLayout::Portrait;
    } else if (orientation == QStringLiteral("landscape")) {
        choices.orientation = QPageLayout::Landscape;
    }
    choices.answerKeys = flagOf(settings, kAnswerKeys);
    choices.preview = flagOf(settings, kPreview);
    return choices;
}

void SettingsStore::save(const Choices& choices) const {
    // A fresh file: one left broken would keep QSettings from writing.
    QFile::remove(m_file);
    QSettings settings(m_file, QSettings::IniFormat);
    // Empty values get no key, which load() reads back as empty.
    const auto putText = [&settings](const QString& key, const QString& value) {
        if (!value.isEmpty()) {
            settings.setValue(key, value);
        }
    };
    putText(kQueue, choices.queue);
    putText(kPdfFile, choices.pdfFile);
    putText(kPaper, choices.paper);
    if (choices.orientation) {
        settings.setValue(kOrientation, *choices.orientation == QPageLayout::Landscape
                                            ? QStringLiteral("landscape")
                                            : QStringLiteral("portrait"));
    }
    settings.setValue(kAnswerKeys,
                      choices.answerKeys ? QStringLiteral("true") : QStringLiteral("false"));
    settings.setValue(kPreview, choices.preview ? QStringLiteral("true") : QStringLiteral("false"));
    // A file that cannot be written loses the choices of this session only.
    settings.sync();
}

void readPrinterChoices(const QPrinter& printer, Choices& choices) {
    choices.pdfFile = printer.outputFileName();
    // A printer set to PDF without a file name yields neither a queue nor a file.
    choices.queue = choices.pdfFile.isEmpty() && printer.outputFormat() == QPrinter::NativeFormat
                        ? printer.printerName()
                        : QString();
    const QPageLayout layout = printer.pageLayout();
    // A custom size is kept as no paper, because paperOf() could not turn its key back into a
    // size.
    choices.paper =
        layout.pageSize().id() == QPageSize::Custom ? QString() : layout.pageSize().key();
    choices.orientation = layout.orientation();
}

void applyPrinterChoices(const Choices& choices, QPrinter& printer) {
    // Settings on the PDF engine ask nothing; on the native one Qt may ask the
    // print server, which is then taken as answering nothing.
    const PrintServerMuted muted;
    if (!choices.pdfFile.isEmpty()) {
        // Set explicitly because QPrinter chooses PDF by itself only for names ending in .pdf.
        // Paper and orientation follow, so they land on the engine this format selects.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(choices.pdfFile);
    }
    if (const std::optional<QPageSize> paper = paperOf(choices.paper)) {
        printer.setPageSize(*paper);
    }
    if (choices.orientation) {
        printer.setPageOrientation(*choices.orientation);
    }
}

// The printer is not owned and must outlive this object.
void PdfJobPrinterKeptQueue::keepQueue(const std::string& queue) { m_printer->keepQueue(queue); }

std::string PdfJobPrinterKeptQueue::keptQueue() const { return m_printer->keptQueue(); }

std::string PdfJobPrinterKeptQueue::takeGoneQueue() { return m_printer->takeGoneQueue(); }

}  // namespace horomi
