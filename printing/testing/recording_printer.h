#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "printing/error.h"
#include "printing/printer.h"

namespace horomi {

// A printer for tests: keeps every job and every drawing, and can be told to
// fail at a given call.
class RecordingPrinter : public Printer {
public:
    struct Drawing {
        Rect rect;
        PictureId picture;
        friend bool operator==(const Drawing&, const Drawing&) = default;
    };
    struct Job {
        std::vector<Drawing> drawings;
        bool finished = false;
        bool aborted = false;
    };

    RecordingPrinter(std::int32_t width = 4960, std::int32_t height = 7016)
        : m_width(width), m_height(height) {}

    std::int32_t pageHeight() override {
        failIf(failOnPageSize);
        return m_height;
    }
    std::int32_t pageWidth() override { return m_width; }
    void beginDoc() override {
        failIf(failOnBeginDoc && *failOnBeginDoc == static_cast<int>(jobs.size()));
        jobs.emplace_back();
        m_open = true;
    }
    void stretchDraw(const Rect& rect, const Picture& picture) override {
        if (!m_open) {
            throw Error("drawing outside a job");
        }
        jobs.back().drawings.push_back({rect, picture.id()});
    }
    void endDoc() override {
        failIf(failOnEndDoc && *failOnEndDoc == static_cast<int>(jobs.size()) - 1);
        jobs.back().finished = true;
        m_open = false;
    }
    void abortDoc() noexcept override {
        if (m_open) {
            jobs.back().aborted = true;
            m_open = false;
        }
    }

    // How often a job drew a picture; every problem ends in one equals sign,
    // so count(job, PictureId::Equals) is the problems the sheet shows.
    std::size_t count(std::size_t job, PictureId picture) const {
        std::size_t n = 0;
        for (const Drawing& d : jobs.at(job).drawings) n += d.picture == picture ? 1 : 0;
        return n;
    }

    std::size_t finishedJobs() const {
        std::size_t n = 0;
        for (const Job& job : jobs) n += job.finished ? 1 : 0;
        return n;
    }

    std::vector<Job> jobs;
    bool failOnPageSize = false;
    std::optional<int> failOnBeginDoc;  // 0-based job number
    std::optional<int> failOnEndDoc;    // 0-based job number
    const char* failure = "printer failure";

private:
    void failIf(bool fail) {
        if (fail) {
            throw Error(failure);
        }
    }

    std::int32_t m_width;
    std::int32_t m_height;
    bool m_open = false;
};

}  // namespace horomi
