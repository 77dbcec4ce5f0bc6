// The 80x25 colour text screen as bytes: for each cell from the top left, row by
// row, the character byte (code page 437) and then the attribute byte.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace filedesk {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;
inline constexpr int kCellImageBytes = kScreenCols * kScreenRows * 2;

// Attribute byte: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
inline constexpr std::uint8_t kBlinkBit = 0x80;

struct CellImage {
  std::array<std::uint8_t, kCellImageBytes> bytes{};

  // Columns and rows are 1-based, as everywhere on the screen.
  static constexpr int Offset(int col, int row) {
    return ((row - 1) * kScreenCols + (col - 1)) * 2;
  }
  std::uint8_t& Char(int col, int row) { return bytes[Offset(col, row)]; }
  std::uint8_t& Attr(int col, int row) { return bytes[Offset(col, row) + 1]; }
  std::uint8_t Char(int col, int row) const { return bytes[Offset(col, row)]; }
  std::uint8_t Attr(int col, int row) const { return bytes[Offset(col, row) + 1]; }

  // The 80 character bytes of a row.
  std::string RowText(int row) const {
    std::string text(kScreenCols, ' ');
    for (int col = 1; col <= kScreenCols; ++col) text[col - 1] = static_cast<char>(Char(col, row));
    return text;
  }

  friend bool operator==(const CellImage&, const CellImage&) = default;
};

}  // namespace filedesk
