/*
 * Shows one cash session, given at construction and not changed afterwards, as a summary card
 * above the list of its money movements. The two parts live at different rhythms. The body, its
 * model and the subscription to the movements are made once per shop, whereas the card is made
 * again on each pass of construire, because the threshold and the user's rights alter it. The
 * model's signals lead to afficherMouvements, which chooses between indicator, empty text and
 * list.
 */
#include "app/presentation/screens/caisse/detail_session_caisse_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/domain/finance/montant_caisse.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/screens/caisse/textes_session_caisse.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"

namespace
{

// A dash marks an amount that was not recorded, which differs from a recorded zero.
QString montantOuTiret(const std::optional<Nombre>& montant)
{
    return montant ? texteMontantEntier(*montant) : QStringLiteral("—");
}

QWidget* ligneMouvement(const AppMouvementFinancierSession& m, QWidget* parent)
{
    auto* ligne = new QWidget(parent);
    ligne->setObjectName(QStringLiteral("ligneMouvement"));
    ligne->setAttribute(Qt::WA_StyledBackground);
    // The rule targets the row by its object name, so the white background and rounded corners do
    // not spread to the labels inside.
    ligne->setStyleSheet(
        QStringLiteral("QWidget#ligneMouvement { background: white; border-radius: 12px; }"));
    auto* disposition = new QHBoxLayout(ligne);
    disposition->setContentsMargins(16, 10, 16, 10);
    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(2);
    colonne->addWidget(texteEcran(libelleTypeMouvementSession(m.type), QStringLiteral("typeMouvement"),
                                  AppTextStyles::texteCourant().avecGraisse(QFont::Medium), ligne));
    colonne->addWidget(
        texteEcran(libelleModePaiementSession(m.mode) + QStringLiteral(" — ") + formaterDateHeure(m.date),
                   QStringLiteral("modeMouvement"), AppTextStyles::texteLeger(), ligne));
    disposition->addLayout(colonne, 1);
    // One test decides both sign and colour, so they cannot disagree: "-" in red for money going
    // out, "+" in green for the rest.
    const bool sortant = mouvementSortant(m.type);
    const QColor couleur(sortant ? 0xFFDC2626 : 0xFF16A34A);
    QLabel* montant =
        texteEcran((sortant ? QStringLiteral("-") : QStringLiteral("+")) + texteMontantEntier(m.montantEnc),
                   QStringLiteral("montantMouvement"),
                   AppTextStyles::texteCourant().avecGraisse(QFont::Bold).avecCouleur(couleur), ligne);
    // Keeps the colour readable as text, such as "#dc2626", without parsing the label's style.
    montant->setProperty("couleur", couleur.name());
    disposition->addWidget(montant, 0, Qt::AlignVCenter);
    return ligne;
}

} // namespace

DetailSessionCaisseScreen::DetailSessionCaisseScreen(Conteneur& conteneur,
                                                     AppSessionCaisse session,
                                                     QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_session(std::move(session))
{
    setObjectName(QStringLiteral("detailSessionCaisseScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Détail de la session"), this));
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    partie([this](Lecteur& l) { construire(l); });
}

// Runs before the base class destroys the child widgets, so the model stops following its stream
// while the screen's members still exist. The model is absent if no shop was ever active.
DetailSessionCaisseScreen::~DetailSessionCaisseScreen()
{
    if (m_modele)
        m_modele->arreterSuivi();
}

void DetailSessionCaisseScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    // Forgetting the shop makes the same shop, once active again, rebuild its body below. With
    // m_modele cleared, a late call to afficherMouvements returns at once.
    if (!boutique) {
        m_boutiqueSuivie.reset();
        m_modele = nullptr;
        remplacerCorpsEcran(m_corps, pageChargement(this), m_zoneCorps);
        return;
    }
    const EtatAsync<AppConfigCaisse> config = l.watch(configCaisseProvider(*boutique));
    // Zero stands in until the settings are read; their arrival runs construire again and the card
    // is redone with the real threshold.
    const Nombre seuil = config.aDonnee() ? config.valeur()->seuilEcartCommentaire : Nombre(0);
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    // Rights not yet read count as an empty map, and an unknown profile as no account type. Both
    // are watched, so the card follows when they arrive.
    const bool voirAttendu =
        aLaPermission(QStringLiteral("voir_montant_attendu_session"), QStringLiteral("caisse"),
                      permissions.aDonnee() ? *permissions.valeur() : Carte(),
                      profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt);

    // Skipped when only the settings, the profile or the rights changed, which keeps the list and
    // its subscription in place.
    if (m_boutiqueSuivie != boutique) {
        m_boutiqueSuivie = boutique;
        auto* corps = new QWidget(this);
        m_colonneCorps = new QVBoxLayout(corps);
        m_colonneCorps->setContentsMargins(0, 16, 0, 0);
        m_colonneCorps->setSpacing(12);
        QLabel* titre = texteEcran(QStringLiteral("Mouvements financiers"), QStringLiteral("titreMouvements"),
                                   AppTextStyles::sousTitre(), corps);
        titre->setContentsMargins(16, 0, 16, 0);
        m_colonneCorps->addWidget(titre);
        // The indicator, the empty text and the list share the column's free space with the same
        // stretch; afficherMouvements shows one of them at a time.
        m_indicateur = pageChargement(corps);
        m_colonneCorps->addWidget(m_indicateur, 1);
        m_aucun = texteEcran(QStringLiteral("Aucun mouvement."), QStringLiteral("aucunMouvement"),
                             AppTextStyles::texteLeger(), corps);
        m_aucun->setAlignment(Qt::AlignCenter);
        m_aucun->hide();
        m_colonneCorps->addWidget(m_aucun, 1);
        m_modele = new ModeleListe<AppMouvementFinancierSession>(
            [](const AppMouvementFinancierSession& m) { return m.id; },
            [](const AppMouvementFinancierSession& m, int role) {
                return role == Qt::DisplayRole ? QVariant(m.type) : QVariant();
            });
        auto* vue = new VueListeCartes(corps, [this](const QModelIndex& index, QWidget* parent) {
            return ligneMouvement(m_modele->ligne(index.row()), parent);
        });
        vue->setObjectName(QStringLiteral("listeMouvements"));
        // The view owns the model from here, so both disappear together and the guarded m_modele
        // then becomes null.
        m_modele->setParent(vue);
        vue->setModel(m_modele);
        vue->hide();
        m_liste = vue;
        m_colonneCorps->addWidget(vue, 1);
        // Connected before suivre, so that a state or rows set during that call are not missed.
        // The row signals are needed as well as the state: a loaded list can become empty, or stop
        // being empty, without a change of state.
        connect(m_modele, &ModeleListeBase::etatChange, this, [this] { afficherMouvements(); });
        connect(m_modele, &QAbstractItemModel::rowsInserted, this, [this] { afficherMouvements(); });
        connect(m_modele, &QAbstractItemModel::rowsRemoved, this, [this] { afficherMouvements(); });
        // The repository is read through the container and not watched by this pass; later
        // movements reach the screen through the model.
        m_modele->suivre(conteneur()
                             .lire(sessionCaisseRepositoryProvider)
                             ->ecouterMouvementsFinanciers(*boutique, m_session.id));
        remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
        // The previous card sat in the old body's column. Cleared, it sends the code below to the
        // insertion branch instead of a replacement in a layout that does not hold it.
        m_carte.clear();
    }
    // Made anew on each pass, since the threshold sets the colour of the gap and the right decides
    // whether the expected amount appears.
    QWidget* carte = carteSession(seuil, voirAttendu, m_corps);
    if (m_carte) {
        m_colonneCorps->replaceWidget(m_carte, carte);
        m_carte->deleteLater();
    } else {
        // Position 0 puts the card above the movements' title, already in the column.
        m_colonneCorps->insertWidget(0, carte);
    }
    m_carte = carte;
    // Signals may have come before this pass or not at all yet, so the visible part is set from
    // the model's present state.
    afficherMouvements();
}

// Reads the stored session alone, apart from its two arguments: seuil acts on the gap's colour,
// voirAttendu on one line. The widget returned is the outer frame that holds the side margins; the
// white card named "carteSession" is its child.
QWidget* DetailSessionCaisseScreen::carteSession(Nombre seuil, bool voirAttendu, QWidget* parent) const
{
    const AppSessionCaisse& s = m_session;
    auto* cadre = new QWidget(parent);
    auto* marge = new QVBoxLayout(cadre);
    marge->setContentsMargins(16, 0, 16, 0);
    auto* carte = new QWidget(cadre);
    carte->setObjectName(QStringLiteral("carteSession"));
    carte->setAttribute(Qt::WA_StyledBackground);
    carte->setStyleSheet(QStringLiteral("QWidget#carteSession { background: white; border-radius: 12px; }"));
    marge->addWidget(carte);
    auto* colonne = new QVBoxLayout(carte);
    colonne->setContentsMargins(16, 16, 16, 16);
    colonne->setSpacing(6);
    const StyleTexte& courant = AppTextStyles::texteCourant();
    // Returns the label so that a caller can go on setting it, as the gap line does. Capturing by
    // reference is enough because the lambda does not leave this method.
    const auto ajouter = [&](const QString& texte, const QString& nom, const StyleTexte& style) {
        QLabel* l = texteEcran(texte, nom, style, carte);
        colonne->addWidget(l);
        return l;
    };
    ajouter(formaterDateHeure(s.dateOuverture) + QStringLiteral(" → ") + formaterDateHeure(s.dateCloture),
            QStringLiteral("heuresSession"), courant.avecGraisse(QFont::Medium));
    ajouter(QStringLiteral("Fond d'ouverture : ") + montantOuTiret(s.fondOuvertureEnc),
            QStringLiteral("fondOuverture"), courant);
    ajouter(QStringLiteral("Total encaissé TTC : ") + texteMontantEntier(s.totalVentesEnc) +
                QStringLiteral(" (") + QString::number(s.nbVentes) + QStringLiteral(" vente(s))"),
            QStringLiteral("totalSession"), courant);
    ajouter(QStringLiteral("La TVA encaissée fait partie de l'argent en caisse."), QStringLiteral("noteTva"),
            AppTextStyles::texteLeger());
    // Needs both the right and a stored amount. Otherwise the line is left out, without a dash
    // that would hint at a hidden figure.
    if (voirAttendu && s.montantAttenduEnc)
        ajouter(QStringLiteral("Montant attendu : ") + texteMontantEntier(*s.montantAttenduEnc),
                QStringLiteral("montantAttendu"), courant);
    ajouter(QStringLiteral("Fond de clôture compté : ") + montantOuTiret(s.fondClotureCompteEnc),
            QStringLiteral("fondCompte"), courant);
    const QColor couleur(couleurEcart(s.ecartCaisseEnc, seuil));
    QLabel* ecart = ajouter(texteEcart(s.ecartCaisseEnc), QStringLiteral("ecartSession"),
                            courant.avecGraisse(QFont::Bold).avecCouleur(couleur));
    ecart->setProperty("couleur", couleur.name());
    // An empty comment counts as none, which avoids a label with nothing after it.
    if (s.commentaireEcart && !s.commentaireEcart->isEmpty())
        ajouter(QStringLiteral("Commentaire : ") + *s.commentaireEcart, QStringLiteral("commentaireSession"),
                courant);
    return cadre;
}

// Exactly one of the three widgets is visible after this: the indicator while loading, the empty
// text for a loaded list of 0 rows, the list from 1 row up.
void DetailSessionCaisseScreen::afficherMouvements()
{
    // The other three pointers are not tested, as they are created in the same block as the model.
    if (!m_modele)
        return;
    // The row count means something only in this state; before it, 0 rows must not read as a
    // session without movements.
    const bool charge = m_modele->etat() == ModeleListeBase::Etat::Pret;
    const bool vide = m_modele->rowCount() == 0;
    m_indicateur->setVisible(!charge);
    m_aucun->setVisible(charge && vide);
    m_liste->setVisible(charge && !vide);
}
