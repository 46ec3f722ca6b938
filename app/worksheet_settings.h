#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace horomi {

// The integer boxes of the window hold their value as decimal text.

// Reading rule: blanks, at most one sign, then decimal digits only, within
// the signed 32-bit range. Anything else (empty, a lone sign, a decimal point,
// letters, out of range) reads as 0. Never fails, never changes the text.
std::int32_t readSpinText(std::string_view text);

// Writing rule: the decimal form, "-" before a negative value, no clamping.
std::string writeSpinText(std::int32_t value);

// Up/Down: read by the rule above, add delta, write back. There are no
// bounds, but a step past the 32-bit range stops at its end instead of
// wrapping round to the other sign.
std::string stepSpinText(std::string_view text, std::int32_t delta);

// The text box the user edits: the sheet count. The window's widget holds the
// text; the commands read and write it through this.
class TextBox {
public:
    virtual ~TextBox() = default;
    virtual std::string text() const = 0;
    virtual void setText(const std::string& text) = 0;
};

// A TextBox that is only a string, for boxes nobody sees and for tests.
class PlainTextBox final : public TextBox {
public:
    explicit PlainTextBox(std::string text = {}) : m_text(std::move(text)) {}
    std::string text() const override { return m_text; }
    void setText(const std::string& text) override { m_text = text; }

private:
    std::string m_text;
};

// The settings that commands hand to printing. Rows, columns and the two
// further hidden values are plain integers: only the program writes them.
struct WorksheetSettings {
    explicit WorksheetSettings(TextBox& sheetCountBox) : m_sheetCountBox(&sheetCountBox) {}

    std::int32_t sheetCount() const { return readSpinText(m_sheetCountBox->text()); }
    void setSheetCount(std::int32_t value) { m_sheetCountBox->setText(writeSpinText(value)); }

    std::int32_t rows = 10;
    std::int32_t columns = 3;
    std::int32_t counterDisplay = 0;
    std::int32_t mixSizeIndex = 1;

private:
    TextBox* m_sheetCountBox;
};

}  // namespace horomi
