/*
 * Paints the grids' small pictures in code: each call fills a new pixmap with olive and draws the
 * shape on it. The shared drawings are in caixa and seta, and thin public functions pick the
 * variant by argument. Later copiaImagem turns the olive pixels transparent, so a shape must not
 * use that exact colour.
 */
#include "control/imagens.h"

#include <QBitmap>
#include <QPainter>
#include <QPainterPath>
#include <QPolygon>

namespace Cli_sup03600 {

namespace {

QPixmap fundo(int largura, int altura)
{
    QPixmap pix(largura, altura);
    pix.fill(corTransparente);
    return pix;
}

QPixmap caixa(bool marcada)
{
    QPixmap pix = fundo(16, 16);
    QPainter p(&pix);
    p.setPen(QColor(64, 64, 64));
    p.setBrush(Qt::white);
    // The pen adds one pixel: an 11 x 11 rectangle covers 12 x 12, from 2 to 13.
    p.drawRect(2, 2, 11, 11);
    if (marcada) {
        QPen pen(QColor(0, 0, 0));
        pen.setWidth(2);
        p.setPen(pen);
        p.drawPolyline(QPolygon({QPoint(4, 8), QPoint(7, 11), QPoint(12, 4)}));
    }
    return pix;
}

QPixmap seta(int direcao) // 1 up, -1 down, 0 unchanged
{
    QPixmap pix = fundo(9, 12);
    QPainter p(&pix);
    p.setPen(Qt::NoPen);
    if (direcao > 0) {
        p.setBrush(QColor(0, 128, 0));
        p.drawPolygon(QPolygon({QPoint(4, 1), QPoint(8, 6), QPoint(6, 6), QPoint(6, 11), QPoint(2, 11),
                                QPoint(2, 6), QPoint(0, 6)}));
    } else if (direcao < 0) {
        p.setBrush(QColor(192, 0, 0));
        p.drawPolygon(QPolygon({QPoint(4, 11), QPoint(8, 6), QPoint(6, 6), QPoint(6, 1), QPoint(2, 1),
                                QPoint(2, 6), QPoint(0, 6)}));
    } else {
        p.setBrush(QColor(0, 0, 160));
        // Without a pen, each rectangle fills exactly 7 x 2 pixels: rows 4-5 and 7-8, an equals
        // sign.
        p.drawRect(1, 4, 7, 2);
        p.drawRect(1, 7, 7, 2);
    }
    return pix;
}

} // namespace

QPixmap imgChecked()
{
    return caixa(true);
}

QPixmap imgUnChecked()
{
    return caixa(false);
}

QPixmap imgMelhor()
{
    // A gold star: the price chosen as the best.
    QPixmap pix = fundo(16, 16);
    QPainter p(&pix);
    // Smoothed edges would mix olive into new shades, which the exact-colour mask would leave
    // visible around the star.
    p.setRenderHint(QPainter::Antialiasing, false);
    QPolygon estrela({QPoint(8, 1), QPoint(10, 6), QPoint(15, 6), QPoint(11, 9), QPoint(13, 14),
                      QPoint(8, 11), QPoint(3, 14), QPoint(5, 9), QPoint(1, 6), QPoint(6, 6)});
    p.setPen(QColor(160, 96, 0));
    p.setBrush(QColor(255, 200, 0));
    p.drawPolygon(estrela);
    return pix;
}

QPixmap imgSobe()
{
    return seta(1);
}

QPixmap imgDesce()
{
    return seta(-1);
}

QPixmap imgMantem()
{
    return seta(0);
}

void copiaImagem(QPainter &p, const QRect &celula, int x, const QPixmap &imagem)
{
    // setMask works on a copy, so the caller's picture keeps its olive ground.
    QPixmap copia = imagem;
    copia.setMask(imagem.createMaskFromColor(corTransparente, Qt::MaskInColor));
    // A 16-high picture in a 12-high cell shows its top 12 rows.
    const int altura = qMin(imagem.height(), celula.height());
    p.drawPixmap(QPoint(x, celula.top()), copia, QRect(0, 0, imagem.width(), altura));
}

} // namespace Cli_sup03600
