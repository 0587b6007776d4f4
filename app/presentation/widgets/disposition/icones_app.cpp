/*
 * Reads a named SVG from the Qt resources, recolours its text and rasterises it into a QIcon; a
 * name that can't be opened gives a null icon.
 */
#include "app/presentation/widgets/disposition/icones_app.h"

#include <QFile>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

QIcon iconeApp(const QString& nom, const QColor& couleur, qreal opacite)
{
    QFile fichier(QStringLiteral(":/icones/%1.svg").arg(nom));
    if (!fichier.open(QIODevice::ReadOnly)) {
        return {};
    }
    QByteArray svg = fichier.readAll();
    // Only the exact text #000000 is replaced: shapes written in any other way keep their colour.
    svg.replace("#000000", couleur.name(QColor::HexRgb).toLatin1());
    QSvgRenderer rendu(svg);
    QIcon icone;
    for (const int cote : {24, 48}) {
        QPixmap image(cote, cote);
        image.fill(Qt::transparent);
        QPainter peintre(&image);
        peintre.setRenderHint(QPainter::Antialiasing);
        peintre.setOpacity(opacite);
        rendu.render(&peintre);
        peintre.end();
        // Giving the image to Disabled too keeps Qt from deriving a greyed one.
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected}) {
            icone.addPixmap(image, mode);
        }
    }
    return icone;
}
