/*
 * Lays out a title bar as a frame with one label, both given object names through which they can
 * be styled or found.
 */
#include "app/presentation/widgets/ecrans/barre_application.h"

#include <QHBoxLayout>
#include <QLabel>

BarreApplication::BarreApplication(const QString& titre, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("barreApplication"));
    setAttribute(Qt::WA_StyledBackground);
    auto* disposition = new QHBoxLayout(this);
    disposition->setContentsMargins(16, 12, 16, 12);
    auto* libelle = new QLabel(titre, this);
    libelle->setObjectName(QStringLiteral("titreBarre"));
    // Stretch 1 lets the title take the spare width.
    disposition->addWidget(libelle, 1);
}
