#include "menu/title_picture.h"

namespace filedesk {

// Placeholder until the picture lands: a blank screen.
const CellImage& TitlePicture() {
  static const CellImage picture = [] {
    CellImage image;
    for (int row = 1; row <= kScreenRows; ++row)
      for (int col = 1; col <= kScreenCols; ++col) {
        image.Char(col, row) = ' ';
        image.Attr(col, row) = 0x02;
      }
    return image;
  }();
  return picture;
}

}  // namespace filedesk
