/*
 * Shows the operations queued for the active shop and rebuilds the page when they change. The
 * screen watches the active shop, then a stream of rows from the local database keyed by that
 * shop, so a new shop or a new set of rows brings control back to construire(), which replaces the
 * whole body under the title bar.
 */
#include "app/presentation/screens/operations_en_attente_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/theme/app_text_styles.h"
#include "app/core/theme/app_theme.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/presentation/providers/active_boutique_provider.h"
#include "app/presentation/widgets/barre_application.h"
#include "app/presentation/widgets/bouton_retour.h"
#include "app/presentation/widgets/colonne_defilante.h"
#include "app/presentation/widgets/indicateur_progression.h"
#include "app/presentation/widgets/ligne_operation.h"

namespace
{

// One stream per shop identifier: when the active shop changes, the screen watches another member
// of this family.
const auto lignesVisiblesProvider = familleFlux<QString>(
    QStringLiteral("lignesVisiblesProvider"),
    [](Ref& ref, const QString& boutiqueId) {
        return ref.watch(appDatabaseProvider)->operationsEnAttenteDao().ecouterOperationsVisibles(boutiqueId);
    },
    OptionsProvider{.liberationAuto = true});

} // namespace

OperationsEnAttenteScreen::OperationsEnAttenteScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("operationsEnAttenteScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    auto* barre = new BarreApplication(QStringLiteral("Actions en attente"), this);
    ajouterBoutonRetour(barre, conteneur);
    colonne->addWidget(barre);
    partie([this](Lecteur& l) { construire(l); });
}

void OperationsEnAttenteScreen::construire(Lecteur& l)
{
    // Hidden at once because deleteLater() waits for the event loop, and the old body would
    // otherwise show next to the new one until then.
    if (m_corps) {
        m_corps->hide();
        m_corps->deleteLater();
    }
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    // No active shop and a stream without a value both leave this empty and lead to the busy
    // indicator. Past that test, boutique is therefore known to be set.
    const auto lignes = boutique ? l.watch(lignesVisiblesProvider(*boutique)).valeur() : std::nullopt;
    if (!lignes) {
        m_corps = pageChargement(this);
    } else if (lignes->isEmpty()) {
        auto* vide = new QLabel(QStringLiteral("Aucune action en attente."), this);
        vide->setObjectName(QStringLiteral("aucuneAction"));
        vide->setAlignment(Qt::AlignCenter);
        appliquerStyleTexte(vide, AppTextStyles::texteCourant());
        m_corps = vide;
    } else {
        const ColonneDefilante liste = colonneDefilante(this, 16, 12);
        liste.contenu->setObjectName(QStringLiteral("listeOperations"));
        for (const OperationsEnAttenteTableData& ligne : *lignes)
            liste.colonne->addWidget(new LigneOperation(conteneur(), ligne, *boutique, liste.contenu));
        // Takes up the spare height, so that a few rows stay at the top.
        liste.colonne->addStretch(1);
        m_corps = liste.zone;
    }
    static_cast<QVBoxLayout*>(layout())->addWidget(m_corps, 1);
}
