// Where the grid stands on the screen: five columns of eighteen cells, each
// cell 13 characters wide, from row 5; and which table entry a cell shows.
// Plain constants, so that the tests and the benchmarks place the grid as the
// browser does.
#pragma once

#include <array>
#include <cstddef>

namespace filedesk {

inline constexpr int kGridCols = 5;
inline constexpr int kGridRows = 18;
inline constexpr int kGridCells = kGridCols * kGridRows;

// The screen column where each grid column starts, and the row of the grid's top.
inline constexpr std::array<int, kGridCols> kColX = {3, 18, 33, 48, 63};
inline constexpr int kGridTopRow = 5;

// A cell's width: a name with its pad blanks fills it.
inline constexpr std::size_t kCellWidth = 13;

// The table entry that cell (col, row) shows when the grid starts after entry top.
constexpr int CellEntry(int top, int col, int row) { return top + kGridRows * col + row + 1; }

}  // namespace filedesk
