/*
 * Builds a frame whose background and border derive from one colour through a style sheet.
 */
#include "app/presentation/widgets/disposition/boite_teintee.h"

#include <QFrame>
#include <QString>

QFrame* boiteTeintee(const QString& nom, QRgb teinte, int rayon, QWidget* parent)
{
    auto* boite = new QFrame(parent);
    boite->setObjectName(nom);
    const QColor couleur(teinte);
    // The #name selector keeps the style off child frames with other names. An alpha of 25 out of
    // 255 gives roughly a tenth of the colour's strength.
    boite->setStyleSheet(QStringLiteral("QFrame#%1 { background: rgba(%2, %3, %4, 25); border: 1px solid %5;"
                                        " border-radius: %6px; }")
                             .arg(nom)
                             .arg(couleur.red())
                             .arg(couleur.green())
                             .arg(couleur.blue())
                             .arg(couleur.name())
                             .arg(rayon));
    return boite;
}
