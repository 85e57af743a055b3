#pragma once
// The pictures of the main screen's grids, drawn here rather than loaded: check boxes and the
// best-price sign (16 x 16), the up, down and unchanged arrows (9 x 12). Every picture is painted
// on olive, the colour that copying into a cell leaves out.
#include <QColor>
#include <QPixmap>
#include <QRect>

class QPainter;

namespace Cli_sup03600 {

inline const QColor corTransparente{128, 128, 0};

QPixmap imgChecked();
QPixmap imgUnChecked();
QPixmap imgMelhor();
QPixmap imgSobe();
QPixmap imgDesce();
QPixmap imgMantem();

// Copies a picture into a cell at (x, cell top): as wide as the picture and as high as the cell
// (cut, never stretched), olive left out.
void copiaImagem(QPainter &p, const QRect &celula, int x, const QPixmap &imagem);

} // namespace Cli_sup03600
