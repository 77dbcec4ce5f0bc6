// The title picture: a night scene in green block graphics. The word
// MORVANE in large shaded letters fades from light green at the top to dark
// green below and mirrors faintly underneath. Under it the menu field sits in
// a bevelled frame (lit from the top left) with a soft glow at its sides; at
// the right the text panel sits in a frame of its own, a transmitter mast
// with a red warning light on top. Along the bottom, hills run down on both
// sides to a lake where a red sun sets and shows its reflection.
//
// The picture is kept as three readable parts, turned into the cell image at
// compile time:
//   kArt     25 rows of 80 characters, one a cell, each standing for a glyph:
//              ' ' blank (0x20)          '.' middle dot · (0xFA)
//              '1' light shade ░ (0xB0)  '*' small square ■ (0xFE)
//              '2' medium shade ▒ (0xB1) '#' full block █ (0xDB)
//              '3' dark shade ▓ (0xB2)   '_' lower half ▄ (0xDC)
//              '[' left half ▌ (0xDD)    '^' upper half ▀ (0xDF)
//              ']' right half ▐ (0xDE)
//   kColours 25 rows of 80 letters, one a cell, each standing for an
//            attribute:
//              '.' 0x02 green on black   'G' 0x0A light green on black
//              'H' 0x2A light green on green
//              'r' 0x04 red on black     'R' 0x4C light red on red
//              'W' 0x0F white on black (the unused edge of the screen)
//   kLabels  texts written over blank cells of the art: the panel texts and
//            the artist's signature, each with its column, row and attribute.
#include "menu/title_picture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

namespace filedesk {

namespace {

using Rows = std::array<std::string_view, kScreenRows>;

// clang-format off
constexpr Rows kArt = {
   //         1         2         3         4         5         6         7         8
   //12345678901234567890123456789012345678901234567890123456789012345678901234567890
    "                    .                      .                *       *     .     ",  // 1
    " ##_ _##  _####_  #####_  ##  ##  _####_  ##_  ##  ######     .     3         . ",  // 2
    " 333_333  33  33  33  33  33  33  33  33  333_ 33  33    .         ]3[      *   ",  // 3
    " 22^2^22  22  22  22222^  22  22  22  22  22^2_22  22___        . ]333[         ",  // 4
    " 11 ^ 11  11  11  11 ^1_  11  11  111111  11 ^111  11^^^   ^^^^^^^^^^^^^^^^^^32 ",  // 5
    " ##   ##  ##  ##  ##  ##  ]#__#[  ##  ##  ##  ^##  ##      [                [32 ",  // 6
    " 33   33  ^3333^  33  33   ^33^   33  33  33   33  333333  [                [32 ",  // 7
    " 11   11  111111  11  11   1111   11  11  11   11  111111  [                [32 ",  // 8
    "  .                        .                     .         [                [32 ",  // 9
    "   123^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^321[                [32 ",  // 10
    "   123[                                                [321[                [32 ",  // 11
    " . 123[                                                [321[                [32 ",  // 12
    "   123[                                                [321[                [32 ",  // 13
    "   123[                                                [321[                [32 ",  // 14
    "   123[                                                [321[                [32 ",  // 15
    ".  123[                                                [321[                [32 ",  // 16
    "   123[                                                [321[                [32 ",  // 17
    " . 123[                                                [321[                [32 ",  // 18
    "_##_  [^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^^_#_[                [32 ",  // 19
    "3333##__##__     .         __####__    .        __######333[^^^^^^^^^^^^^^^^^_# ",  // 20
    "33__^^^___33###___        _^^^^^^^^_        __#____33333333#_____###__ ___###33 ",  // 21
    "^^11111111^^^^^^^__       _____ ____  .   __^^^1111^^^___^^^111^^____^^111^^^^^ ",  // 22
    "1111111111111111111^^__.    __ ___    __^^1111111111111111111111111111111    11 ",  // 23
    "                                                                                ",  // 24
    "                                                                                ",  // 25
};

constexpr Rows kColours = {
   //         1         2         3         4         5         6         7         8
   //12345678901234567890123456789012345678901234567890123456789012345678901234567890
    "............................................................G.......r..........W",  // 1
    ".GGG.GGG..GGGGGG..GGGGGG..GG..GG..GGGGGG..GGG..GG..GGGGGG.....G................W",  // 2
    ".HHHGHHH..HH..HH..HH..HH..HH..HH..HH..HH..HHHG.HH..HH..............G...........W",  // 3
    ".HHGHGHH..HH..HH..HHHHHG..HH..HH..HH..HH..HHGHGHH..HHGGG..........G............W",  // 4
    ".HH...HH..HH..HH..HH..H...HH..HH..HHHHHH..HH..HHH..HH......HHHHHHHHHHHHHHHHHH..W",  // 5
    "...........................................................H...................W",  // 6
    "...........................................................H...................W",  // 7
    "...........................................................H...................W",  // 8
    ".................................................G.........H...................W",  // 9
    "......HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH...H...................W",  // 10
    "......H....................................................H...................W",  // 11
    "......H....................................................H...................W",  // 12
    "......H....................................................H...................W",  // 13
    "......H....................................................H...................W",  // 14
    "......H....................................................H...................W",  // 15
    "G.....H....................................................H...................W",  // 16
    "......H....................................................H...................W",  // 17
    "......H....................................................H...................W",  // 18
    "......H....................................................H...................W",  // 19
    "...........................rrRRRRrr........................H...................W",  // 20
    "..HHHHHHHH................rRRRRRRRRr...........HHHH.........HGG........GGG.....W",  // 21
    "HHHHHHHHHHHHHHHHHHG.......rrrrr.rrrr......GGHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHW",  // 22
    "HHHHHHHHHHHHHHHHHHHHHGG.....rr.rrr....GGHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH....HHW",  // 23
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",  // 24
    "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW",  // 25
};
// clang-format on

struct Label {
  int Col;
  int Row;
  std::uint8_t Attr;
  std::string_view Text;
};

constexpr Label kLabels[] = {
    {61, 6, 0x0F, "MORVANE"},
    {68, 6, 0x07, "-FILEDESK"},
    {67, 7, 0x08, "v1.0"},
    {61, 9, 0x07, "(c) 2026 Drowsel"},
    {63, 11, 0x05, "greetings to"},
    {65, 13, 0x05, "Quillmaw"},
    {63, 14, 0x05, "Lantern Moth"},
    {62, 15, 0x05, "Cobalt Ferrets"},
    {64, 16, 0x05, "Marrowlark"},
    {64, 17, 0x05, "Tinwhistle"},
    {62, 18, 0x05, "the Hollow Six"},
    {63, 19, 0x05, "Nettle Ghost"},
    // The artist's signature, in the hill at the bottom right.
    {74, 23, 0x2A, "lumx"},
};

constexpr bool AllRowsFullWidth(const Rows& rows) {
  return std::ranges::all_of(rows, [](std::string_view row) {
    return row.size() == static_cast<std::size_t>(kScreenCols);
  });
}
static_assert(AllRowsFullWidth(kArt), "every art row must be 80 cells wide");
static_assert(AllRowsFullWidth(kColours), "every colour row must be 80 cells wide");

// The unknown-letter branches throw, which during constant evaluation stops
// the build: a typing slip in the art cannot reach the screen.
constexpr std::uint8_t GlyphOf(char placeholder) {
  switch (placeholder) {
    case ' ': return 0x20;
    case '.': return 0xFA;
    case '*': return 0xFE;
    case '1': return 0xB0;
    case '2': return 0xB1;
    case '3': return 0xB2;
    case '#': return 0xDB;
    case '_': return 0xDC;
    case '[': return 0xDD;
    case ']': return 0xDE;
    case '^': return 0xDF;
  }
  throw "unknown glyph placeholder in the title art";
}

constexpr std::uint8_t AttrOf(char letter) {
  switch (letter) {
    case '.': return 0x02;
    case 'G': return 0x0A;
    case 'H': return 0x2A;
    case 'r': return 0x04;
    case 'R': return 0x4C;
    case 'W': return 0x0F;
  }
  throw "unknown colour letter in the title art";
}

constexpr CellImage BuildTitleScreen() {
  CellImage image;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int col = 1; col <= kScreenCols; ++col) {
      const int at = CellImage::Offset(col, row);
      image.bytes[at] = GlyphOf(kArt[row - 1][col - 1]);
      image.bytes[at + 1] = AttrOf(kColours[row - 1][col - 1]);
    }
  }
  for (const Label& label : kLabels) {
    const int last = label.Col + static_cast<int>(label.Text.size()) - 1;
    if (label.Row < 1 || label.Row > kScreenRows || label.Col < 1 || last > kScreenCols) {
      throw "title label off the screen";
    }
    for (int i = 0; i < static_cast<int>(label.Text.size()); ++i) {
      const int at = CellImage::Offset(label.Col + i, label.Row);
      // Labels go on blank cells only, so the art keeps room for them.
      if (image.bytes[at] != 0x20) throw "title label over drawn art";
      image.bytes[at] = static_cast<std::uint8_t>(label.Text[i]);
      image.bytes[at + 1] = label.Attr;
    }
  }
  return image;
}

constexpr CellImage kTitleScreen = BuildTitleScreen();

}  // namespace

const CellImage& TitleScreen() { return kTitleScreen; }

}  // namespace filedesk
