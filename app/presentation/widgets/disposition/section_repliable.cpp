/*
 * Builds a toggle and its content widget, then lets the toggle's checked state drive both the
 * content's visibility and the arrow.
 */
#include "app/presentation/widgets/disposition/section_repliable.h"

#include <QToolButton>
#include <QVBoxLayout>

QVBoxLayout* sectionRepliable(const QString& nom, const QString& titre, QWidget* parent, QVBoxLayout* colonne)
{
    auto* ouvrir = new QToolButton(parent);
    ouvrir->setObjectName(nom);
    ouvrir->setText(titre);
    ouvrir->setCheckable(true);
    ouvrir->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ouvrir->setArrowType(Qt::RightArrow);
    ouvrir->setAutoRaise(true);
    colonne->addWidget(ouvrir, 0, Qt::AlignLeft);
    auto* contenu = new QWidget(parent);
    auto* colonneContenu = new QVBoxLayout(contenu);
    colonneContenu->setContentsMargins(0, 0, 0, 0);
    // Matches the unchecked button by hand, because toggled is emitted only when the state
    // changes.
    contenu->hide();
    colonne->addWidget(contenu);
    // With contenu as context object the connection ends when the content is destroyed.
    QObject::connect(ouvrir, &QToolButton::toggled, contenu, [ouvrir, contenu](bool ouvert) {
        contenu->setVisible(ouvert);
        ouvrir->setArrowType(ouvert ? Qt::DownArrow : Qt::RightArrow);
    });
    return colonneContenu;
}
