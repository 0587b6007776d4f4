/*
 * Keeps a title bar fixed and replaces the widget below it on each call to afficher: the loading
 * page while pret() is false, else a scroll area around what contenu() returns. The constructor
 * adds no body, since both methods are pure virtual and have no override yet at that point; the
 * first page appears when afficher is first called.
 */
#include "app/presentation/screens/forfaits/ecran_credit_boutique.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/data/repositories/forfaits/forfait_repository.h"
#include "app/presentation/providers/forfaits/forfaits_providers.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"

EcranCreditBoutique::EcranCreditBoutique(Conteneur& conteneur,
                                         const QString& nomEcran,
                                         const QString& titre,
                                         const QString& nomDefilement,
                                         QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_nomDefilement(nomDefilement)
{
    setObjectName(nomEcran);
    AppTheme::fondEcran(*this);
    m_colonne = new QVBoxLayout(this);
    m_colonne->setContentsMargins(0, 0, 0, 0);
    m_colonne->addWidget(new BarreApplication(titre, this));
}

EcranCreditBoutique::~EcranCreditBoutique() = default;

std::shared_ptr<ForfaitRepository> EcranCreditBoutique::depotForfaits() const
{
    return conteneur().lire(forfaitRepositoryProvider);
}

void EcranCreditBoutique::afficher()
{
    QWidget* nouveau = nullptr;
    if (!pret()) {
        nouveau = pageChargement(this);
    } else {
        auto* zone = new QScrollArea(this);
        zone->setObjectName(m_nomDefilement);
        zone->setWidgetResizable(true);
        zone->setFrameShape(QFrame::NoFrame);
        zone->setWidget(contenu(zone));
        nouveau = zone;
        // Needs the old body, so it runs before m_corps is hidden and replaced; on the first call
        // that pointer is null.
        garderDefilement(m_corps.data(), zone);
    }
    if (m_corps) {
        m_corps->hide();
        // Deletion waits for the event loop because a rebuild can start from a signal of a widget
        // inside the old body; hiding it keeps the two bodies from showing together until then.
        m_corps->deleteLater();
    }
    m_corps = nouveau;
    m_colonne->addWidget(nouveau, 1);
    nouveau->show();
}
