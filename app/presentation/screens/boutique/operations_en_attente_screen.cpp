/*
 * Shows the active shop's queue under a fixed title bar, as one of three bodies: indicator, empty
 * text or list of cards. The provider turns a shop id into a stream of rows, construire watches it
 * and picks the body, and remplacerCorps swaps that body in. The model belongs to the screen and
 * outlives the list widgets, so new rows for the same shop only refill it, while a change of shop
 * builds a new list.
 */
#include "app/presentation/screens/boutique/operations_en_attente_screen.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutique/ligne_operation.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"

namespace
{

// Keyed by shop id: watching it with another id gives that shop's own stream.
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
    colonne->addWidget(barre);
    // The first function gives a row's key, its id as text. The second answers Qt::DisplayRole
    // alone, as the card is built from the whole row and not from roles.
    m_modele = new ModeleListe<OperationsEnAttenteTableData>(
        [](const OperationsEnAttenteTableData& ligne) { return QString::number(ligne.id); },
        [](const OperationsEnAttenteTableData& ligne, int role) {
            return role == Qt::DisplayRole ? QVariant(LigneOperation::libelleType(ligne.type)) : QVariant();
        },
        this);
    partie([this](Lecteur& l) { construire(l); });
}

OperationsEnAttenteScreen::~OperationsEnAttenteScreen() = default;

void OperationsEnAttenteScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    // No active shop and no first result both leave this empty and show the indicator. An empty
    // list is a result, so it goes on to the next branch.
    const auto lignes = boutique ? l.watch(lignesVisiblesProvider(*boutique)).valeur() : std::nullopt;
    if (!lignes) {
        remplacerCorps(pageChargement(this));
    } else if (lignes->isEmpty()) {
        auto* vide = new QLabel(QStringLiteral("Aucune action en attente."), this);
        vide->setObjectName(QStringLiteral("aucuneAction"));
        vide->setAlignment(Qt::AlignCenter);
        appliquerStyleTexte(vide, AppTextStyles::texteCourant());
        remplacerCorps(vide);
    } else if (m_liste && m_boutiqueListe == boutique) {
        // The list on screen was built for this shop, so the widget stays and only the model's
        // rows change.
        m_modele->remplacer(*lignes);
    } else {
        // Copied by value into the card factory, which the view may call long after construire has
        // returned.
        const QString boutiqueId = *boutique;
        m_modele->remplacer(*lignes);
        auto* liste = new VueListeCartes(this, [this, boutiqueId](const QModelIndex& index, QWidget* parent) {
            return new LigneOperation(conteneur(), m_modele->ligne(index.row()), boutiqueId, parent);
        });
        liste->setObjectName(QStringLiteral("listeOperations"));
        liste->setModel(m_modele);
        remplacerCorps(liste);
        // Set after remplacerCorps, which clears m_liste; the other order would lose the pointer
        // and rebuild the list at each change.
        m_liste = liste;
        m_boutiqueListe = boutique;
    }
}

void OperationsEnAttenteScreen::remplacerCorps(QWidget* corps)
{
    // Forgotten whatever the new body is, so that rows arriving after the indicator or the empty
    // text build a new list.
    m_liste.clear();
    remplacerCorpsEcran(m_corps, corps, static_cast<QVBoxLayout*>(layout()));
}
