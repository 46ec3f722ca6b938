#pragma once

#include <optional>
#include <string>

#include <QPageLayout>
#include <QString>

class QPrinter;

namespace horomi {

class PdfJobPrinter;

// What the user chose that the next start of the program keeps: where the
// sheets go, the paper and its orientation, and the two boxes. The sheet
// count is not among them, nor anything of a login.
struct Choices {
    QString queue;    // a print queue chosen by name, else empty
    QString pdfFile;  // a PDF file chosen instead, else empty
    QString paper;    // the paper's key ("A4", "B5", ...), else empty
    std::optional<QPageLayout::Orientation> orientation;
    bool answerKeys = false;
    bool preview = false;

    bool operator==(const Choices&) const = default;
};

// The choices as the user's configuration keeps them: an INI file of the
// program's own, under the XDG configuration folder on Linux
// ($XDG_CONFIG_HOME/horomi/horomi.ini) and the roaming application data on
// Windows. A file that is missing, unreadable or broken reads as no choices
// and is never a failure; a value that makes no sense is dropped alone.
class SettingsStore {
public:
    SettingsStore();
    explicit SettingsStore(QString file);

    Choices load() const;
    // Writes the file anew with these choices and nothing else.
    void save(const Choices& choices) const;

    const QString& file() const { return m_file; }

private:
    QString m_file;
};

// The printer's part of the choices, read from its settings.
void readPrinterChoices(const QPrinter& printer, Choices& choices);

// Puts the paper, orientation and PDF file of the choices on the printer's
// settings, asking nothing of the print server; a queue stays a name for the
// kept queue.
void applyPrinterChoices(const Choices& choices, QPrinter& printer);

// The program's printer as it keeps the queue of an earlier session: by
// name, asked about no sooner than a sheet needs it.
class KeptQueue {
public:
    virtual ~KeptQueue() = default;
    virtual void keepQueue(const std::string& queue) = 0;
    virtual std::string keptQueue() const = 0;
    // The kept queue a press found gone and printed past, once; else empty.
    virtual std::string takeGoneQueue() = 0;
};

// The kept queue of the real printer.
class PdfJobPrinterKeptQueue final : public KeptQueue {
public:
    explicit PdfJobPrinterKeptQueue(PdfJobPrinter& printer) : m_printer(&printer) {}
    void keepQueue(const std::string& queue) override;
    std::string keptQueue() const override;
    std::string takeGoneQueue() override;

private:
    PdfJobPrinter* m_printer;
};

}  // namespace horomi
