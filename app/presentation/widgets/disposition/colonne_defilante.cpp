/*
 * Builds the scrolling and centred columns that screens put their widgets in. The builders create
 * the widgets under the given parent and return raw pointers to the parts callers fill;
 * ecranAvecBarre and colonneDefilanteCentree reuse the simpler builders. garderDefilement carries
 * a scroll position over from a replaced area.
 */
#include "app/presentation/widgets/disposition/colonne_defilante.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/presentation/widgets/ecrans/barre_application.h"

namespace
{

// Never squeezed below its preferred height: a short window scrolls instead of crushing the fields.
class ContenuDefilant final : public QWidget
{
public:
    using QWidget::QWidget;
    QSize minimumSizeHint() const override
    {
        // A resizable scroll area does not shrink its widget below this hint: with a preferred
        // height of 900 in a viewport of 600, the content stays at 900 and scrolls. The width
        // keeps its ordinary minimum.
        return {QWidget::minimumSizeHint().width(), sizeHint().height()};
    }
};

} // namespace

ColonneDefilante colonneDefilante(QWidget* parent, int marge, int espacement)
{
    ColonneDefilante c;
    c.zone = new QScrollArea(parent);
    c.zone->setWidgetResizable(true);
    c.zone->setFrameShape(QFrame::NoFrame);
    // Tab goes from field to field; the area scrolls to the focused one.
    c.zone->setFocusPolicy(Qt::NoFocus);
    c.contenu = new ContenuDefilant(c.zone);
    c.colonne = new QVBoxLayout(c.contenu);
    c.colonne->setContentsMargins(marge, marge, marge, marge);
    c.colonne->setSpacing(espacement);
    c.zone->setWidget(c.contenu);
    return c;
}

ColonneDefilante ecranAvecBarre(QWidget* ecran, const QString& titre, int marge, int espacement)
{
    auto* disposition = new QVBoxLayout(ecran);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
    disposition->addWidget(new BarreApplication(titre, ecran));
    ColonneDefilante c = colonneDefilante(ecran, marge, espacement);
    disposition->addWidget(c.zone, 1);
    return c;
}

QVBoxLayout* colonneCentree(QWidget* page, int largeurMax, int marge, int espacement)
{
    auto* centrage = new QHBoxLayout(page);
    auto* colonneWidget = new QWidget(page);
    colonneWidget->setMaximumWidth(largeurMax);
    centrage->addStretch(1);
    // The large stretch gives the column nearly all the width until it reaches largeurMax; the two
    // equal side stretches then share the rest and centre it.
    centrage->addWidget(colonneWidget, 100);
    centrage->addStretch(1);
    auto* colonne = new QVBoxLayout(colonneWidget);
    colonne->setContentsMargins(marge, marge, marge, marge);
    colonne->setSpacing(espacement);
    return colonne;
}

ColonneDefilante colonneDefilanteCentree(QWidget* parent, int largeurMax, int marge, int espacement)
{
    ColonneDefilante c;
    c.zone = new QScrollArea(parent);
    c.zone->setWidgetResizable(true);
    c.zone->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget(c.zone);
    c.colonne = colonneCentree(page, largeurMax, marge, espacement);
    // The area scrolls the page, but callers need the inner column widget as parent.
    c.contenu = c.colonne->parentWidget();
    c.zone->setWidget(page);
    return c;
}

void garderDefilement(const QWidget* ancien, QScrollArea* zone)
{
    const auto* defilant = qobject_cast<const QScrollArea*>(ancien);
    if (!defilant)
        return;
    // Read now, since ancien may no longer exist when the timer fires.
    const int position = defilant->verticalScrollBar()->value();
    QPointer<QScrollArea> cible(zone);
    // setValue clamps to the scroll bar's range, which is not yet up to date before layout;
    // waiting for the event loop lets the range grow first.
    QTimer::singleShot(0, zone, [cible, position] {
        if (cible)
            cible->verticalScrollBar()->setValue(position);
    });
}
