#include "printing/pdf_writer.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <zlib.h>

#include "printing/error.h"
#include "printing/pdf_syntax.h"

namespace horomi {
namespace {

// A cross-reference entry: exactly 20 bytes.
void appendXrefEntry(std::string& out, std::size_t offset) {
    std::array<char, 21> entry{};
    std::snprintf(entry.data(), entry.size(), "%010zu 00000 n\r\n", offset);
    out.append(entry.data(), 20);
}

// The content stream compresses well (the same few operators over and over):
// the fastest level takes it to about a seventh, at half the drawing time of
// the best, which saves a further 0.7 KB a job.
constexpr int kContentLevel = 1;

}  // namespace

// One deflate stream for every job: its state is allocated once.
struct PdfWriter::Deflater {
    z_stream stream{};

    Deflater() {
        if (deflateInit(&stream, kContentLevel) != Z_OK) {
            throw Error(Cause::PdfCompressionNotStarted);
        }
    }
    ~Deflater() { deflateEnd(&stream); }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    void compress(const std::string& input, std::string& output) {
        if (deflateReset(&stream) != Z_OK) {
            throw Error(Cause::PdfNotCompressed);
        }
        output.resize(deflateBound(&stream, static_cast<uLong>(input.size())));
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        stream.avail_in = static_cast<uInt>(input.size());
        stream.next_out = reinterpret_cast<Bytef*>(output.data());
        stream.avail_out = static_cast<uInt>(output.size());
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
            throw Error(Cause::PdfNotCompressed);
        }
        output.resize(stream.total_out);
    }
};

PdfWriter::PdfWriter(const PdfPageGeometry& geometry, const PdfPictureSet& pictures,
                     PdfJobSink& sink, PdfDocuments documents)
    : m_geometry(geometry), m_pictures(pictures), m_sink(sink), m_documents(documents) {
    const Rect& area = geometry.printableArea;
    if (!(geometry.paperWidth > 0) || !(geometry.paperHeight > 0) || geometry.resolution <= 0 ||
        !std::isfinite(geometry.paperWidth) || !std::isfinite(geometry.paperHeight) ||
        area.width() <= 0 || area.height() <= 0) {
        throw Error(Cause::BadPaperSize);
    }
    m_deflater = std::make_unique<Deflater>();
}

PdfWriter::~PdfWriter() = default;

std::int32_t PdfWriter::pageHeight() { return m_geometry.printableArea.height(); }

std::int32_t PdfWriter::pageWidth() { return m_geometry.printableArea.width(); }

void PdfWriter::beginCommand(std::int32_t) {
    m_pageCount = 0;
    m_used.fill(nullptr);
    m_sink.beginCommand();
}

void PdfWriter::beginDoc() {
    if (m_open) {
        throw Error(Cause::JobAlreadyOpen);
    }
    m_open = true;
    m_usedOnPage.fill(nullptr);
    m_content.clear();
    // From here on the content draws in device pixels of the printable
    // area, y downwards, as the pages of a PDF QPrinter do.
    const double scale = 72.0 / m_geometry.resolution;
    appendReal(m_content, scale);
    m_content += " 0 0 ";
    appendReal(m_content, -scale);
    m_content += ' ';
    appendReal(m_content, m_geometry.printableArea.left * scale);
    m_content += ' ';
    appendReal(m_content, m_geometry.paperHeight - m_geometry.printableArea.top * scale);
    m_content += " cm\n";
}

void PdfWriter::stretchDraw(const Rect& rect, const Picture& picture) {
    if (!m_open) {
        throw Error(Cause::JobNotOpen);
    }
    if (rect.width() <= 0 || rect.height() <= 0) {
        return;
    }
    const PdfImage& image = m_pictures.image(picture);  // throws for a foreign picture
    const std::size_t slot = *sheetPictureIndex(picture.id());
    m_usedOnPage[slot] = &image;
    // The unit square of image space, first row at its top, onto the
    // rectangle; y grows downwards here.
    m_content += "q ";
    appendInt(m_content, rect.width());
    m_content += " 0 0 ";
    appendInt(m_content, -std::int64_t{rect.height()});
    m_content += ' ';
    appendInt(m_content, rect.left);
    m_content += ' ';
    appendInt(m_content, rect.bottom);
    m_content += " cm/I";
    appendInt(m_content, static_cast<std::int64_t>(slot));
    m_content += " Do Q\n";
}

// Objects: 1 the catalog, 2 the page tree, then each page and its content
// stream, then the pictures the pages draw.
void PdfWriter::writeDocument() {
    m_document.clear();
    m_offsets.clear();
    writeHeader();
    writePages();
    writeImages();
    writeXref();
}

void PdfWriter::beginObject() {
    m_offsets.push_back(m_document.size());
    appendInt(m_document, static_cast<std::int64_t>(m_offsets.size()));
    m_document += " 0 obj\n";
}

void PdfWriter::writeHeader() {
    std::string& out = m_document;
    // A binary comment line after the header tells transfer programs that
    // the file is binary.
    out += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    beginObject();
    out += "<</Type/Catalog/Pages 2 0 R>>\nendobj\n";
    beginObject();
    out += "<</Type/Pages/Kids[";
    for (std::size_t page = 0; page < m_pageCount; ++page) {
        appendInt(out, static_cast<std::int64_t>(3 + 2 * page));
        out += page + 1 < m_pageCount ? " 0 R " : " 0 R";
    }
    out += "]/Count ";
    appendInt(out, static_cast<std::int64_t>(m_pageCount));
    out += ">>\nendobj\n";
}

// Every page names every picture of the document: a name it does not draw
// costs a few bytes and no object. The pictures follow the pages, in slot
// order.
std::string PdfWriter::pageResources() const {
    std::string resources = "/Resources<</XObject<<";
    std::int64_t imageObject = static_cast<std::int64_t>(3 + 2 * m_pageCount);
    for (std::size_t slot = 0; slot < m_used.size(); ++slot) {
        if (m_used[slot] != nullptr) {
            resources += "/I";
            appendInt(resources, static_cast<std::int64_t>(slot));
            resources += ' ';
            appendInt(resources, imageObject++);
            resources += " 0 R";
        }
    }
    resources += ">>>>";
    return resources;
}

void PdfWriter::writePages() {
    std::string& out = m_document;
    const std::string resources = pageResources();
    for (std::size_t page = 0; page < m_pageCount; ++page) {
        beginObject();
        out += "<</Type/Page/Parent 2 0 R/MediaBox[0 0 ";
        appendReal(out, m_geometry.paperWidth);
        out += ' ';
        appendReal(out, m_geometry.paperHeight);
        out += ']';
        out += resources;
        out += "/Contents ";
        appendInt(out, static_cast<std::int64_t>(m_offsets.size() + 1));
        out += " 0 R>>\nendobj\n";

        beginObject();
        out += "<</Filter/FlateDecode/Length ";
        appendInt(out, static_cast<std::int64_t>(m_pages[page].size()));
        out += ">>\nstream\n";
        out += m_pages[page];
        out += "\nendstream\nendobj\n";
    }
}

void PdfWriter::writeImages() {
    for (const PdfImage* image : m_used) {
        if (image != nullptr) {
            beginObject();
            m_document += image->object;
            m_document += "\nendobj\n";
        }
    }
}

void PdfWriter::writeXref() {
    std::string& out = m_document;
    const std::size_t xref = out.size();
    const auto size = static_cast<std::int64_t>(m_offsets.size() + 1);  // with object 0
    out += "xref\n0 ";
    appendInt(out, size);
    out += "\n0000000000 65535 f\r\n";
    for (const std::size_t offset : m_offsets) {
        appendXrefEntry(out, offset);
    }
    out += "trailer\n<</Size ";
    appendInt(out, size);
    out += "/Root 1 0 R>>\nstartxref\n";
    appendInt(out, static_cast<std::int64_t>(xref));
    out += "\n%%EOF\n";
}

void PdfWriter::endDoc() {
    if (!m_open) {
        throw Error(Cause::JobNotOpen);
    }
    m_open = false;
    if (m_documents == PdfDocuments::OnePerJob) {
        m_pageCount = 0;
        m_used.fill(nullptr);
    }
    // The page buffers are kept from document to document.
    if (m_pages.size() <= m_pageCount) {
        m_pages.resize(m_pageCount + 1);
    }
    m_deflater->compress(m_content, m_pages[m_pageCount++]);
    for (std::size_t slot = 0; slot < m_used.size(); ++slot) {
        if (m_usedOnPage[slot] != nullptr) {
            m_used[slot] = m_usedOnPage[slot];
        }
    }
    if (m_documents == PdfDocuments::OnePerJob) {
        writeDocument();
        m_sink.write(std::as_bytes(std::span<const char>(m_document)));
    }
}

void PdfWriter::abortDoc() noexcept { m_open = false; }

void PdfWriter::endCommand() {
    if (m_documents == PdfDocuments::OnePerJob || m_pageCount == 0) {
        return;
    }
    writeDocument();
    m_pageCount = 0;
    m_used.fill(nullptr);
    m_sink.write(std::as_bytes(std::span<const char>(m_document)));
}

}  // namespace horomi
