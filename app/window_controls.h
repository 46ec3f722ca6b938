/*
 * Holds the main window's layout as constant tables: one entry per label and button, with single
 * entries for the sheet count box and the picture. Positions are absolute, so moving or widening
 * one control shifts no other. The names tie the tables to the rest of the program: every button
 * but BitBtn8 has the same name as the control of a worksheet or mixed command, and the two must
 * be changed together.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace horomi {

// How the visible controls of the main window look and where they stand, in
// pixels of the client area at 96 dpi.

enum class Face { Tahoma, PGothic };
// Red, green and blue from the high byte down: Yellow is 0xFFFF00, full red and green without
// blue.
enum class Ink : std::uint32_t { White = 0xFFFFFF, Yellow = 0xFFFF00, Navy = 0x000080 };

// Labels, buttons and the sheet count box share this type. The string_views own nothing; the
// tables point them at string literals, which last as long as the program.
struct ControlLook {
    std::string_view name;  // object name
    // left and top give the upper left corner, so the right edge is left + width. BitBtn4 ends at
    // 95 + 49 = 144 and BitBtn9 starts at 155, a gap of 11.
    std::int32_t left;
    std::int32_t top;
    std::int32_t width;
    std::int32_t height;
    std::string_view caption;
    Face face;
    // In pixels like the coordinates, not in points, so text and box keep their proportion when
    // both are scaled: Label1 has 24 in a height of 29.
    std::int32_t pixelSize;
    bool bold;
    Ink ink;
};

// Every control must end inside this. BitBtn8 reaches furthest right, to 816 + 153 = 969, which
// leaves 14.
inline constexpr std::int32_t kClientWidth = 983;
// Label7 reaches lowest, to 319 + 13 = 332, which leaves 17.
inline constexpr std::int32_t kClientHeight = 349;
// The same value as Ink::Navy, so text in that ink would vanish directly on the window; the labels
// use White and Yellow.
inline constexpr std::uint32_t kWindowColour = 0x000080;
// Label7 takes its caption from here, so a longer text must also fit that label's width of 267.
inline constexpr std::string_view kWindowCaption = "ホロミ　2010/11/06　Zarvik";
inline constexpr std::string_view kApplicationTitle = "ホロミ";

// The array size is part of the type: one entry too many does not compile, while one too few
// leaves a last entry with an empty name and no size. Label1 to Label4 share their tops, 68 to 224
// in steps of 52, with the button rows beside them, so a row has to be moved in both tables.
inline constexpr std::array<ControlLook, 8> kLabels{{
    {"Label1", 26, 68, 50, 29, "＋＋", Face::Tahoma, 24, true, Ink::White},
    {"Label2", 26, 120, 50, 29, "－－", Face::Tahoma, 24, true, Ink::White},
    {"Label3", 26, 172, 50, 29, "－＋", Face::Tahoma, 24, true, Ink::White},
    {"Label4", 26, 224, 50, 29, "＋－", Face::Tahoma, 24, true, Ink::White},
    {"Label5", 34, 13, 292, 33, "ホロミ", Face::Tahoma, 27, true, Ink::White},
    {"Label6", 26, 275, 50, 29, "混合", Face::Tahoma, 24, true, Ink::White},
    {"Label7", 688, 319, 267, 13, kWindowCaption, Face::Tahoma, 11, false, Ink::Yellow},
    {"Label8", 772, 278, 38, 19, "枚数", Face::PGothic, 19, false, Ink::White},
}};

// In keyboard order.
inline constexpr std::array<ControlLook, 46> kButtons{{
    {"BitBtn4", 95, 68, 49, 41, "20", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn5", 95, 120, 49, 41, "20", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn6", 95, 172, 49, 41, "20", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn7", 95, 224, 49, 41, "20", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn8", 816, 19, 153, 25, "プリンタ設定", Face::Tahoma, 13, false, Ink::Navy},
    {"BitBtn9", 155, 68, 49, 41, "30", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn10", 155, 120, 49, 41, "30", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn11", 155, 172, 49, 41, "30", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn12", 155, 224, 49, 41, "30", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn13", 215, 68, 49, 41, "45", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn14", 215, 120, 49, 41, "45", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn15", 215, 172, 49, 41, "45", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn16", 215, 224, 49, 41, "45", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn17", 275, 68, 49, 41, "60", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn18", 275, 120, 49, 41, "60", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn19", 275, 172, 49, 41, "60", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn20", 275, 224, 49, 41, "60", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn21", 335, 68, 49, 41, "80", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn22", 335, 120, 49, 41, "80", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn23", 335, 172, 49, 41, "80", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn24", 335, 224, 49, 41, "80", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn25", 96, 276, 49, 41, "20", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn26", 155, 276, 49, 41, "30", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn27", 215, 276, 49, 41, "45", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn28", 275, 276, 49, 41, "60", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn29", 335, 276, 49, 41, "80", Face::Tahoma, 19, true, Ink::Navy},
    {"BitBtn30", 420, 68, 85, 41, "2+2+2 20", Face::Tahoma, 13, true, Ink::Navy},
    {"BitBtn31", 420, 120, 85, 41, "9-2-2 20", Face::Tahoma, 13, true, Ink::Navy},
    {"BitBtn32", 420, 172, 85, 41, "9-3+2 20", Face::Tahoma, 13, true, Ink::Navy},
    {"BitBtn33", 420, 224, 85, 41, "3+3-2 20", Face::Tahoma, 13, true, Ink::Navy},
    {"BitBtn34", 550, 68, 85, 41, "9+1+2 20", Face::Tahoma, 13, true, Ink::Navy},
    {"BitBtn35", 550, 120, 85, 41, "10-2-2 20", Face::Tahoma, 13, true, Ink::Navy},
    {"BitBtn36", 550, 172, 85, 41, "10-3+2 20", Face::Tahoma, 13, true, Ink::Navy},
    {"BitBtn37", 550, 224, 85, 41, "9+1-2 20", Face::Tahoma, 13, true, Ink::Navy},
    {"BitBtn39", 680, 120, 85, 41, "12-2-2 20", Face::Tahoma, 13, true, Ink::Navy},
    {"BitBtn40", 680, 172, 85, 41, "12-2+2 20", Face::Tahoma, 13, true, Ink::Navy},
    {"BitBtn38", 512, 68, 33, 41, "30", Face::Tahoma, 13, true, Ink::Navy},
    {"BitBtn41", 512, 120, 33, 41, "30", Face::Tahoma, 13, true, Ink::Navy},
    {"BitBtn42", 512, 172, 33, 41, "30", Face::Tahoma, 13, true, Ink::Navy},
    {"BitBtn43", 512, 224, 33, 41, "30", Face::Tahoma, 13, true, Ink::Navy},
    {"BitBtn44", 640, 68, 33, 41, "30", Face::Tahoma, 13, true, Ink::Navy},
    {"BitBtn45", 640, 120, 33, 41, "30", Face::Tahoma, 13, true, Ink::Navy},
    {"BitBtn46", 640, 172, 33, 41, "30", Face::Tahoma, 13, true, Ink::Navy},
    {"BitBtn47", 640, 224, 33, 41, "30", Face::Tahoma, 13, true, Ink::Navy},
    {"BitBtn48", 768, 120, 33, 41, "30", Face::Tahoma, 13, true, Ink::Navy},
    {"BitBtn49", 768, 172, 33, 41, "30", Face::Tahoma, 13, true, Ink::Navy},
}};

// Stands 6 pixels right of Label8, which ends at 772 + 38 = 810. The sheet count is read as
// decimal text, and a text that is not a plain number reads as 0 and prints nothing.
inline constexpr ControlLook kSheetCountBox{"SpinEdit5", 816, 280, 121, 22, "1", Face::Tahoma, 11, false, Ink::Navy};

// Position and size only: a picture has no caption, font or ink.
struct PictureLook {
    std::string_view name;
    std::int32_t left;
    std::int32_t top;
    std::int32_t width;
    std::int32_t height;
};
// Fits between BitBtn8, which ends at 19 + 25 = 44, and the sheet count box at 280: it covers 60
// to 213.
inline constexpr PictureLook kDecoration{"Image16", 815, 60, 153, 153};

}  // namespace horomi
