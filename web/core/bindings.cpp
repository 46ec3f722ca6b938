// The module the page and its worker load: the api/ interface through embind.
// Under Node, load it with web/core/node-loader.mjs.
//
//   core.controlsJson()            the window's controls, papers, pictures, limits (JSON)
//   core.pictureBytes(id)          a sheet picture's embedded JPEG (Uint8Array)
//   core.windowPictureBytes(name)  "Image16.png", "printer.png", "icon.png" as embedded
//   core.normalizeCountText(t) / readSheetCount(t) / stepCountText(t, d)
//   new core.WebSession(seedText)  "" reads the browser's clock; decimal text
//                                  replays the tests' seeded clock
//
// Nothing thrown reaches JavaScript: a failure of a press is its JSON
// answer's message, one of pageItems or pdf an empty array (and lastMessage).

#include <algorithm>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <emscripten/bind.h>
#include <emscripten/emscripten.h>
#include <emscripten/val.h>

#include "api/count_text.h"
#include "api/papers.h"
#include "api/recorded_pages.h"
#include "api/session.h"
#include "api/window_layout.h"
#include "assets/embedded_assets.h"
#include "commands/command_table.h"
#include "messages/wording.h"
#include "printing/error.h"
#include "printing/glyph_set.h"
#include "printing/page_recorder.h"
#include "printing/pdf_pictures.h"
#include "printing/pdf_syntax.h"
#include "problems/random_source.h"
#include "problems/testing/scripted_clock.h"

namespace horomi {
namespace {

using emscripten::val;

// The pictures, decoded and encoded once for every session of the module.
const PdfPictureSet& pictures() {
    static const GlyphSet glyphs;
    static const PdfPictureSet set(glyphs);
    return set;
}

// The browser's high-resolution clock, as the desktop reads its counter:
// the low 32 bits of the microseconds.
class BrowserClock final : public Clock {
public:
    std::uint32_t seedReading() override {
        return static_cast<std::uint32_t>(
            static_cast<std::uint64_t>(emscripten_get_now() * 1000.0));
    }
};

// The message of a failure, for the user of the browser: our own errors
// worded from their cause, in the browser's words where they differ.
std::string messageOf(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return wording(Cause::OutOfMemory, {}, Edition::Browser);
    } catch (const Error& error) {
        return wording(error.cause(), error.facts(), Edition::Browser);
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return wording(Cause::Unexpected, {}, Edition::Browser);
    }
}

// JSON text of our own strings, which are UTF-8.
std::string quoted(std::string_view text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    static constexpr char kHex[] = "0123456789abcdef";
                    out += "\\u00";
                    out += kHex[(c >> 4) & 0xF];
                    out += kHex[c & 0xF];
                } else {
                    out += c;
                }
        }
    }
    return out + "\"";
}

std::string colour(std::uint32_t rgb) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out = "#";
    for (int shift = 20; shift >= 0; shift -= 4) {
        out += kHex[(rgb >> shift) & 0xFu];
    }
    return out;
}

std::string number(double value) {
    std::string text;
    appendReal(text, value);
    return text;
}

std::string box(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height) {
    return "\"left\":" + std::to_string(left) + ",\"top\":" + std::to_string(top) +
           ",\"width\":" + std::to_string(width) + ",\"height\":" + std::to_string(height);
}

std::string_view faceName(Face face) { return face == Face::Tahoma ? "tahoma" : "pgothic"; }

std::string font(Face face, std::int32_t pixelSize, bool bold, Ink ink) {
    return "\"face\":" + quoted(faceName(face)) + ",\"pixelSize\":" + std::to_string(pixelSize) +
           ",\"bold\":" + (bold ? "true" : "false") +
           ",\"ink\":" + quoted(colour(static_cast<std::uint32_t>(ink)));
}

std::string control(const ControlLook& look) {
    return "{\"name\":" + quoted(look.name) + "," +
           box(look.left, look.top, look.width, look.height) +
           ",\"caption\":" + quoted(look.caption) + "," +
           font(look.face, look.pixelSize, look.bold, look.ink) + "}";
}

std::string_view buttonFaceName(ButtonFace face) {
    switch (face) {
        case ButtonFace::Large:
            return "large";
        case ButtonFace::Small:
            return "small";
        case ButtonFace::Plain:
            break;
    }
    return "plain";
}

std::string_view kindName(CommandKind kind) {
    switch (kind) {
        case CommandKind::Worksheet:
            return "worksheet";
        case CommandKind::Mixed:
            return "mixed";
        case CommandKind::PrinterSettings:
            break;
    }
    return "printerSettings";
}

std::string controlsJson() {
    std::string out = "{\"client\":{\"width\":" + std::to_string(kClientWidth) +
                      ",\"height\":" + std::to_string(kClientHeight) +
                      ",\"colour\":" + quoted(colour(kWindowColour)) + "}";
    out += ",\"title\":" + quoted(kApplicationTitle);
    out += ",\"windowCaption\":" + quoted(kWindowCaption);
    out += ",\"buttons\":[";
    for (std::size_t i = 0; i < kButtons.size(); ++i) {
        const ButtonRow& row = kButtons[i];
        const TextLook look = lookOf(row.face);
        out += i == 0 ? "" : ",";
        out += "{\"index\":" + std::to_string(i) + ",\"name\":" + quoted(row.name) + "," +
               box(row.place.left, row.place.top, row.place.width, row.place.height) +
               ",\"caption\":" + quoted(row.caption) +
               ",\"face\":" + quoted(buttonFaceName(row.face)) + ",\"font\":{" +
               font(look.face, look.pixelSize, look.bold, look.ink) +
               "},\"spoken\":" + quoted(spokenName(row)) +
               ",\"kind\":" + quoted(kindName(row.command.kind)) + "}";
    }
    out += "],\"labels\":[";
    for (std::size_t i = 0; i < kLabels.size(); ++i) {
        out += (i == 0 ? "" : ",") + control(kLabels[i]);
    }
    const ControlLook& count = kSheetCountBox;
    out += "],\"countBox\":{\"name\":" + quoted(count.name) + "," +
           box(count.left, count.top, count.width, count.height) +
           ",\"text\":" + quoted(count.caption) + ",\"label\":" + quoted(kSheetCountLabel.caption) +
           "," + font(count.face, count.pixelSize, count.bold, count.ink) + "}";
    out += ",\"checkBoxes\":[";
    for (std::size_t i = 0; i < kCheckBoxes.size(); ++i) {
        out += (i == 0 ? "" : ",") + control(kCheckBoxes[i]);
    }
    out += "],\"decoration\":{\"name\":" + quoted(kDecoration.name) + "," +
           box(kDecoration.left, kDecoration.top, kDecoration.width, kDecoration.height) + "}";
    out += ",\"papers\":[";
    for (std::size_t i = 0; i < kPapers.size(); ++i) {
        const Paper& paper = kPapers[i];
        const Rect& area = paper.geometry.printableArea;
        out += (i == 0 ? "" : ",");
        out += "{\"key\":" + quoted(paper.key) + ",\"caption\":" + quoted(paper.caption) +
               ",\"widthMm\":" + number(paper.widthMm) + ",\"heightMm\":" + number(paper.heightMm) +
               ",\"resolution\":" + std::to_string(paper.geometry.resolution) + ",\"area\":{" +
               box(area.left, area.top, area.width(), area.height()) + "}}";
    }
    out += "],\"defaultPaper\":" + quoted(kDefaultPaper.key);
    out += ",\"pageLimit\":" + std::to_string(PageRecorder::kMaxPages);
    // The page's own failures, worded by the one table.
    out += ",\"messages\":{\"outOfMemory\":" +
           quoted(wording(Cause::OutOfMemory, {}, Edition::Browser)) + ",\"picturesNotLoaded\":" +
           quoted(wording(Cause::PicturesNotLoaded, {}, Edition::Browser)) +
           ",\"workStopped\":" + quoted(wording(Cause::WorkStopped, {}, Edition::Browser)) + "}";
    out += ",\"pictures\":[";
    for (std::size_t i = 0; i < kSheetPictures.size(); ++i) {
        out += (i == 0 ? "" : ",");
        out += std::to_string(static_cast<std::int32_t>(kSheetPictures[i]));
    }
    return out + "]}";
}

val uint8Array(std::span<const std::byte> bytes) {
    val array = val::global("Uint8Array").new_(bytes.size());
    if (!bytes.empty()) {
        array.call<void>("set",
                         val(emscripten::typed_memory_view(
                             bytes.size(), reinterpret_cast<const unsigned char*>(bytes.data()))));
    }
    return array;
}

val pictureBytes(std::int32_t id) {
    if (!sheetPictureIndex(static_cast<PictureId>(id))) {
        return uint8Array({});
    }
    return uint8Array(pictures().glyphs().picture(static_cast<PictureId>(id)).encoded());
}

val windowPictureBytes(const std::string& name) { return uint8Array(assets::find(name)); }

std::string normalize(const std::string& text) { return normalizeCountText(text); }
std::int32_t readCount(const std::string& text) { return readSheetCount(text); }
std::string stepCount(const std::string& text, std::int32_t delta) {
    return stepCountText(text, delta);
}

// The clock a session's random source reads: decimal text is a seed.
std::optional<std::uint64_t> seedOf(std::string_view text) {
    if (text.empty() || text.size() > 20) {
        return std::nullopt;
    }
    std::uint64_t seed = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || seed > (UINT64_MAX - 9) / 10) {
            return std::nullopt;
        }
        seed = seed * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return seed;
}

std::unique_ptr<Clock> clockFor(const std::string& seedText) {
    if (const std::optional<std::uint64_t> seed = seedOf(seedText)) {
        return std::make_unique<SeededClock>(*seed);
    }
    return std::make_unique<BrowserClock>();
}

// One page's session: the state between presses and the pages of the last.
class WebSession {
public:
    explicit WebSession(const std::string& seedText)
        : m_clock(clockFor(seedText)), m_session(*m_clock, pictures().glyphs()) {}

    std::string press(std::int32_t buttonIndex, const std::string& countText, bool answerKeys,
                      const std::string& paperKey) {
        m_pages.reset();
        std::string after = normalizeCountText(countText);
        try {
            const ButtonRow& row = buttonAt(static_cast<std::size_t>(buttonIndex));
            after = countTextAfter(row.command, countText);
            const Paper* paper = paperByKey(paperKey);
            if (paper == nullptr) {
                throw Error(Cause::NoSuchPaper, {.paper = paperKey});
            }
            m_pages = std::make_unique<RecordedPages>(*paper);
            m_session.press(row.command, countText, RunOptions{answerKeys}, m_pages->printer());
        } catch (...) {
            m_pages.reset();
            m_message = messageOf(std::current_exception());
            return "{\"ok\":false,\"message\":" + quoted(m_message) +
                   ",\"pages\":0,\"countText\":" + quoted(after) + "}";
        }
        m_message.clear();
        return "{\"ok\":true,\"pages\":" + std::to_string(pageCount()) +
               ",\"countText\":" + quoted(after) + "}";
    }

    std::int32_t pageCount() const {
        return m_pages ? static_cast<std::int32_t>(m_pages->pageCount()) : 0;
    }

    val pageItems(std::int32_t first, std::int32_t count) {
        try {
            std::vector<std::int32_t> out;
            const std::int64_t end =
                std::min<std::int64_t>(pageCount(), std::int64_t{first} + std::max(count, 0));
            for (std::int64_t page = std::max(first, 0); page < end; ++page) {
                const std::vector<PageItem> items = m_pages->items(static_cast<std::size_t>(page));
                out.push_back(static_cast<std::int32_t>(items.size()));
                for (const PageItem& item : items) {
                    out.insert(out.end(), {static_cast<std::int32_t>(item.picture), item.rect.left,
                                           item.rect.top, item.rect.width(), item.rect.height()});
                }
            }
            val array = val::global("Int32Array").new_(out.size());
            array.call<void>("set", val(emscripten::typed_memory_view(out.size(), out.data())));
            m_message.clear();
            return array;
        } catch (...) {
            m_message = messageOf(std::current_exception());
            return val::global("Int32Array").new_(0);
        }
    }

    val pdf(const std::string& paperKey) {
        try {
            const Paper* paper = paperByKey(paperKey);
            if (paper == nullptr) {
                throw Error(Cause::NoSuchPaper, {.paper = paperKey});
            }
            if (!m_pages || m_pages->pageCount() == 0) {
                throw Error(Cause::NothingToPrint);
            }
            const std::string document = pdfOfPages(m_pages->recorder(), *paper, pictures());
            m_message.clear();
            return uint8Array(std::as_bytes(std::span(document)));
        } catch (...) {
            m_message = messageOf(std::current_exception());
            return uint8Array({});
        }
    }

    std::string saveState() const { return m_session.saveState(); }
    bool restoreState(const std::string& text) {
        try {
            return m_session.restoreState(text);
        } catch (...) {
            m_message = messageOf(std::current_exception());
            return false;
        }
    }

    // Why the last pageItems, pdf or press failed; empty after a success.
    std::string lastMessage() const { return m_message; }

private:
    std::unique_ptr<Clock> m_clock;
    Session m_session;
    std::unique_ptr<RecordedPages> m_pages;
    std::string m_message;
};

}  // namespace
}  // namespace horomi

EMSCRIPTEN_BINDINGS(horomi_core) {
    using namespace emscripten;
    using horomi::WebSession;
    function("controlsJson", &horomi::controlsJson);
    function("pictureBytes", &horomi::pictureBytes);
    function("windowPictureBytes", &horomi::windowPictureBytes);
    function("normalizeCountText", &horomi::normalize);
    function("readSheetCount", &horomi::readCount);
    function("stepCountText", &horomi::stepCount);
    class_<WebSession>("WebSession")
        .constructor<const std::string&>()
        .function("press", &WebSession::press)
        .function("pageCount", &WebSession::pageCount)
        .function("pageItems", &WebSession::pageItems)
        .function("pdf", &WebSession::pdf)
        .function("saveState", &WebSession::saveState)
        .function("restoreState", &WebSession::restoreState)
        .function("lastMessage", &WebSession::lastMessage);
}
