#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "commands/command_table.h"

namespace horomi {

// How the visible controls of the main window look and where they stand, in
// pixels of the client area at 96 dpi: the desktop's window and the browser
// page are laid out from these same tables.

enum class Face { Tahoma, PGothic };
enum class TextColour : std::uint32_t { White = 0xFFFFFF, Yellow = 0xFFFF00, Navy = 0x000080 };

struct ControlLook {
    std::string_view name;  // object name
    std::int32_t left;
    std::int32_t top;
    std::int32_t width;
    std::int32_t height;
    std::string_view caption;
    Face face;
    std::int32_t pixelSize;
    bool bold;
    TextColour colour;
};

inline constexpr std::int32_t kClientWidth = 983;
inline constexpr std::int32_t kClientHeight = 349;
inline constexpr std::uint32_t kWindowColour = 0x000080;
inline constexpr std::string_view kWindowCaption = "ホロミ　2010/11/06　Zarvik";
inline constexpr std::string_view kApplicationTitle = "ホロミ";

inline constexpr std::array<ControlLook, 8> kLabels{{
    {"Label1", 26, 68, 50, 29, "＋＋", Face::Tahoma, 24, true, TextColour::White},
    {"Label2", 26, 120, 50, 29, "－－", Face::Tahoma, 24, true, TextColour::White},
    {"Label3", 26, 172, 50, 29, "－＋", Face::Tahoma, 24, true, TextColour::White},
    {"Label4", 26, 224, 50, 29, "＋－", Face::Tahoma, 24, true, TextColour::White},
    {"Label5", 34, 13, 292, 33, "ホロミ", Face::Tahoma, 27, true, TextColour::White},
    {"Label6", 26, 275, 50, 29, "混合", Face::Tahoma, 24, true, TextColour::White},
    {"Label7", 688, 319, 267, 13, kWindowCaption, Face::Tahoma, 11, false, TextColour::Yellow},
    {"Label8", 772, 278, 38, 19, "枚数", Face::PGothic, 19, false, TextColour::White},
}};
// The caption beside the sheet-count box, which names it.
inline constexpr const ControlLook& kSheetCountLabel = kLabels[7];

// How a button's caption is set. The buttons themselves stand in the one
// button table (commands/command_table.h).
struct TextLook {
    Face face;
    std::int32_t pixelSize;
    bool bold;
    TextColour colour;
};
constexpr TextLook lookOf(ButtonFace face) {
    switch (face) {
        case ButtonFace::Large:
            return {Face::Tahoma, 19, true, TextColour::Navy};
        case ButtonFace::Small:
            return {Face::Tahoma, 13, true, TextColour::Navy};
        case ButtonFace::Plain:
            break;
    }
    return {Face::Tahoma, 13, false, TextColour::Navy};
}

// The check boxes in the navy area right of the 混合 row, captioned in the
// face of "枚数"; both unticked at start, in tab order after the sheet count.
inline constexpr std::array<ControlLook, 2> kCheckBoxes{{
    {"AnswerKeyBox", 420, 285, 130, 22, "こたえも印刷", Face::PGothic, 19, false,
     TextColour::White},
    {"PreviewBox", 560, 285, 130, 22, "印刷前に確認", Face::PGothic, 19, false, TextColour::White},
}};
inline constexpr const ControlLook& kAnswerKeyBox = kCheckBoxes[0];
inline constexpr const ControlLook& kPreviewBox = kCheckBoxes[1];

// The browser edition's own box, under こたえも印刷: ticked, a press opens the
// practice view instead of printing. Its caption is the practice view's
// word (messages/practice_words.h); unticked at start, in tab order after
// the other two.
inline constexpr ControlLook kPracticeBox{
    "PracticeBox", 420, 313, 130, 22, {}, Face::PGothic, 19, false, TextColour::White};

// The browser edition's button under 印刷前に確認: it opens the teacher's view
// of the class's results. Its caption is the class words' (messages/
// class_words.h); in tab order after the practice box.
inline constexpr ControlLook kClassButton{
    "ClassButton", 560, 312, 130, 24, {}, Face::PGothic, 15, true, TextColour::Navy};

inline constexpr ControlLook kSheetCountBox{
    "SpinEdit5", 816, 280, 121, 22, "1", Face::Tahoma, 11, false, TextColour::Navy};

struct PictureLook {
    std::string_view name;
    std::int32_t left;
    std::int32_t top;
    std::int32_t width;
    std::int32_t height;
};
inline constexpr PictureLook kDecoration{"Image16", 815, 60, 153, 153};

}  // namespace horomi
