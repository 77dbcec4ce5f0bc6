// The key codes that GetKey gives: a character key
// as its own byte, any other key as the byte 0 and then its PC scan code. Every
// key the program compares, and every code the key decoder produces, is named
// here once.
//
// The browser compares key bytes raw, so a scan code also acts as the character
// that has its value ("P" is 80, Down) and the other way round; the names say
// which key sends the code, not which character shares it.
#pragma once

#include <cstdint>

namespace filedesk {

// Character keys.
inline constexpr std::uint8_t kKeyBackspace = 8;
inline constexpr std::uint8_t kKeyTab = 9;
inline constexpr std::uint8_t kKeyEnter = 13;
inline constexpr std::uint8_t kKeyEsc = 27;
inline constexpr std::uint8_t kKeySpace = 32;
inline constexpr std::uint8_t kKeySlash = '/';
inline constexpr std::uint8_t kKeyQuestionMark = '?';
inline constexpr std::uint8_t kKeyD = 'D';
inline constexpr std::uint8_t kKeyV = 'V';

// The byte before the scan code of an extended key.
inline constexpr std::uint8_t kExtendedPrefix = 0;

// Scan codes of the cursor block.
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPgUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPgDn = 81;
inline constexpr std::uint8_t kScanInsert = 82;
inline constexpr std::uint8_t kScanDelete = 83;

// The cursor block with Ctrl (Shift gives the plain codes).
inline constexpr std::uint8_t kScanCtrlLeft = 115;
inline constexpr std::uint8_t kScanCtrlRight = 116;
inline constexpr std::uint8_t kScanCtrlEnd = 117;
inline constexpr std::uint8_t kScanCtrlPgDn = 118;
inline constexpr std::uint8_t kScanCtrlHome = 119;
inline constexpr std::uint8_t kScanCtrlPgUp = 132;
inline constexpr std::uint8_t kScanCtrlUp = 141;
inline constexpr std::uint8_t kScanCtrlDown = 145;
inline constexpr std::uint8_t kScanCtrlInsert = 146;
inline constexpr std::uint8_t kScanCtrlDelete = 147;

// The cursor block with Alt.
inline constexpr std::uint8_t kScanAltHome = 151;
inline constexpr std::uint8_t kScanAltUp = 152;
inline constexpr std::uint8_t kScanAltPgUp = 153;
inline constexpr std::uint8_t kScanAltLeft = 155;
inline constexpr std::uint8_t kScanAltRight = 157;
inline constexpr std::uint8_t kScanAltEnd = 159;
inline constexpr std::uint8_t kScanAltDown = 160;
inline constexpr std::uint8_t kScanAltPgDn = 161;
inline constexpr std::uint8_t kScanAltInsert = 162;
inline constexpr std::uint8_t kScanAltDelete = 163;

// Function keys F1 to F10.
inline constexpr std::uint8_t kScanF1 = 59;
inline constexpr std::uint8_t kScanF2 = 60;
inline constexpr std::uint8_t kScanF3 = 61;
inline constexpr std::uint8_t kScanF4 = 62;
inline constexpr std::uint8_t kScanF5 = 63;
inline constexpr std::uint8_t kScanF6 = 64;
inline constexpr std::uint8_t kScanF7 = 65;
inline constexpr std::uint8_t kScanF8 = 66;
inline constexpr std::uint8_t kScanF9 = 67;
inline constexpr std::uint8_t kScanF10 = 68;
// F1 to F10 with Shift, Ctrl or Alt: ten codes in a row from the F1 of each.
inline constexpr std::uint8_t kScanShiftF1 = 84;  // to Shift-F10 93
inline constexpr std::uint8_t kScanCtrlF1 = 94;   // to Ctrl-F10 103
inline constexpr std::uint8_t kScanAltF1 = 104;   // to Alt-F10 113

// The scan code of function key n (1 to 10) in the row of ten that begins at
// f1: FunctionKeyScan(kScanCtrlF1, 7) is Ctrl-F7.
constexpr std::uint8_t FunctionKeyScan(std::uint8_t f1, int n) {
  return static_cast<std::uint8_t>(f1 + n - 1);
}

// F11 and F12, alone and with Shift, Ctrl or Alt.
inline constexpr std::uint8_t kScanF11 = 133;
inline constexpr std::uint8_t kScanF12 = 134;
inline constexpr std::uint8_t kScanShiftF11 = 135;
inline constexpr std::uint8_t kScanShiftF12 = 136;
inline constexpr std::uint8_t kScanCtrlF11 = 137;
inline constexpr std::uint8_t kScanCtrlF12 = 138;
inline constexpr std::uint8_t kScanAltF11 = 139;
inline constexpr std::uint8_t kScanAltF12 = 140;

// Alt with a letter gives the scan code of the letter's key; the keys of each
// row of letters have codes in a row: Q W E R T Y U I O P from 16, A S D F G H
// J K L from 30, Z X C V B N M from 44.
inline constexpr std::uint8_t kScanAltQ = 16;
inline constexpr std::uint8_t kScanAltA = 30;
inline constexpr std::uint8_t kScanAltZ = 44;
// Alt with a digit 1 to 9 from 120, then Alt-0, Alt-minus and Alt-equals.
inline constexpr std::uint8_t kScanAlt1 = 120;
inline constexpr std::uint8_t kScanAlt0 = 129;
inline constexpr std::uint8_t kScanAltMinus = 130;
inline constexpr std::uint8_t kScanAltEquals = 131;

// Ctrl-@ (the terminal's NUL byte) and Shift-Tab.
inline constexpr std::uint8_t kScanCtrlAt = 3;
inline constexpr std::uint8_t kScanShiftTab = 15;

}  // namespace filedesk
