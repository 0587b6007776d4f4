/*
 * Lists the charges of the active shop as cards, with a search field and, for users allowed to see
 * everyone's, a choice of author. construire watches the shop, profile, permissions and session,
 * derives the user's rights, then has installerListe set up the query for that shop and author.
 * afficherCharges draws what m_suiviListe has received; it is also the callback given to that
 * object. The widgets made by corpsListe are kept in members that oublierListe clears, so they
 * must be used only while that body exists.
 */
#include "app/presentation/screens/money/charges_list_screen.h"

#include <any>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/money/charge_repository.h"
#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/core/utils/texte/texte_sans_decimales.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/finance/vocabulaire_charges.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/bouton_ajout_flottant.h"
#include "app/presentation/widgets/boutons/carte_cliquable.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "app/presentation/widgets/champs/selecteur_employe.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/bandeaux_liste_rest.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/boutons_actualiser_liste.h"
#include "app/presentation/widgets/ecrans/message_recherche_limitee.h"
#include "app/presentation/widgets/ecrans/pied_voir_plus.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge_provider.h"

namespace
{
const QString moduleFinance = QStringLiteral("finance");

QString dateSansZerosDe(const QDateTime& date)
{
    return dateSansZeros(date.date());
}
} // namespace

// Writes the frequency and start date, and for a charge that is not one-off also its end. A
// missing dateFin reads as still running: the text then ends with " → en cours", while a one-off
// charge stops after its start date.
QString ChargesListScreen::sousTitre(const AppCharge& c)
{
    QString texte =
        libelleFrequenceCharge(c.frequence) + QStringLiteral(" — ") + dateSansZerosDe(c.dateDebut);
    if (!c.estPonctuelle())
        texte +=
            QStringLiteral(" → ") + (c.dateFin ? dateSansZerosDe(*c.dateFin) : QStringLiteral("en cours"));
    return texte;
}

ChargesListScreen::ChargesListScreen(Conteneur& conteneur, QWidget* parent)
    : EcranListeEmployes(conteneur, QStringLiteral("Charges globales"), parent)
    , m_suiviListe(this, QStringLiteral("actualiserCharges"), [this] { afficherCharges(); })
{
    setObjectName(QStringLiteral("chargesListScreen"));
    m_ajouter =
        boutonAjoutFlottant(QStringLiteral("boutonNouvelleCharge"), QStringLiteral("Nouvelle charge"), this);
    // The explicit this-> is needed because the constructor's parameter has the same name as the
    // conteneur() method and hides it.
    connect(m_ajouter, &QPushButton::clicked, this,
            [this] { this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/charges/nouvelle")); });
    // Stays hidden until construire knows whether the user may enter charges.
    m_ajouter->hide();
    // Comes last because construire dereferences m_ajouter, so the button must exist before the
    // first build.
    demarrer();
}

ChargesListScreen::~ChargesListScreen()
{
    // Closed in the destructor body, while the members and the base are still whole, because the
    // callback given to m_suiviListe captures this.
    m_suiviListe.fermer();
}

void ChargesListScreen::resizeEvent(QResizeEvent* evenement)
{
    EcranListeEmployes::resizeEvent(evenement);
    // Placed again after every resize, once the base class has handled the event, so that the
    // button follows the new size.
    placerBoutonFlottant(m_ajouter, this);
}

void ChargesListScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const EtatAsync<std::optional<AppUserProfile>> etatProfil = l.watch(currentUserProfileProvider);
    const std::optional<AppUserProfile> profil = profilCourant(etatProfil);
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    const EtatAsync<std::optional<UtilisateurCloud>> auth = l.watch(authStateProvider);
    // Without a shop, permissions or a profile answer the rights cannot be worked out, so the
    // button is hidden and the current list closed. The session is not part of this test: while it
    // is absent, m_uid is simply empty.
    if (!boutique || !permissions.aDonnee() || !etatProfil.aDonnee()) {
        m_ajouter->hide();
        m_suiviListe.fermer();
        // construire can run several times while waiting; this test avoids replacing one loading
        // page with another.
        if (m_genreCorps != QStringLiteral("chargement"))
            remplacerCorps(pageChargement(this), QStringLiteral("chargement"));
        return;
    }
    // The profile's state may have data and still hold no profile; the account type is then passed
    // on as unknown.
    const std::optional<AppTypeCompte> type =
        profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    const Carte& carte = *permissions.valeur();
    // Two levels of absence become one: a session still loading and a loaded session without a
    // user both give an empty optional.
    const std::optional<UtilisateurCloud> utilisateur = auth.aDonnee() ? *auth.valeur() : std::nullopt;
    m_uid = utilisateur ? utilisateur->uid : QString();
    m_tousEmployes = aLaPermission(QStringLiteral("voir_depenses_tous_employes"), moduleFinance, carte, type);
    m_saisie = aLaPermission(QStringLiteral("saisir_charges_globales"), moduleFinance, carte, type);
    m_ajouter->setVisible(m_saisie);
    m_ajouter->raise();
    // The rights are stored before this point and the list is installed before it is displayed,
    // since afficherCharges returns at once when there is no list.
    installerListe(*boutique, auteurAffiche());
    afficherCharges();
}

void ChargesListScreen::installerListe(const QString& boutiqueId, const std::optional<QString>& auteur)
{
    // The key identifies the query by shop and author, with "*" standing for all authors: shop b1
    // gives "b1|*" for everyone and "b1|u7" for user u7 alone.
    const QString cle = boutiqueId + QLatin1Char('|') + auteur.value_or(QStringLiteral("*"));
    // The lambda captures by reference, so it may run only during this call. When installer
    // returns true, the body's kind is forgotten so that the old body is not taken for the new
    // list's.
    if (m_suiviListe.installer(cle, m_barre, [&] {
            return ChargeRepository::listeChargesRest(boutiqueId, auteur, *conteneur().lire(horlogeProvider));
        }))
        m_genreCorps.clear();
}

// Drops the pointers to the widgets of the list body, which were created with that body as their
// parent in corpsListe.
void ChargesListScreen::oublierListe()
{
    m_recherche.clear();
    m_vide.clear();
    m_limite.clear();
}

// Builds the list body and fills m_limite, m_recherche and m_vide, which afficherCharges
// dereferences. The author picker is added only for a user who may see everybody's charges.
QWidget* ChargesListScreen::corpsListe()
{
    auto* corps = new QWidget(this);
    QVBoxLayout* colonne = colonneListe(corps);
    if (m_tousEmployes) {
        auto* filtre = new QHBoxLayout;
        filtre->setContentsMargins(16, 0, 16, 0);
        filtre->addWidget(selecteurEmploye(corps));
        colonne->addLayout(filtre);
    }
    m_limite =
        ajouterEtatListe(colonne, m_suiviListe.liste(), QStringLiteral("rechercheLimiteeCharges"), corps);
    m_recherche = new ListSearchField(QStringLiteral("Rechercher par libellé ou catégorie..."), corps);
    m_recherche->setObjectName(QStringLiteral("rechercheCharges"));
    // The search field and the empty message both have stretch 1, but afficherCharges shows one at
    // a time, so the visible one takes the free height.
    colonne->addWidget(m_recherche, 1);
    m_vide = texteCentreEcran(QStringLiteral("Aucune charge."), QStringLiteral("aucuneCharge"), corps);
    m_vide->hide();
    colonne->addWidget(m_vide, 1);
    colonne->addWidget(m_suiviListe.piedVoirPlus(corps));
    return corps;
}

void ChargesListScreen::afficherCharges()
{
    // Nothing is installed before the first complete build of the screen, and there is then
    // nothing to draw.
    if (!m_suiviListe.liste())
        return;
    // corpsListe is passed as a factory for the body. When the answer is false the method stops
    // here, because the widgets used below belong to that body.
    if (!afficherListeOuErreur(m_suiviListe.erreurLecture(), m_suiviListe.recues().has_value(),
                               QStringLiteral("erreurCharges"), [this] { return corpsListe(); }))
        return;
    QList<AppCharge> affichees;
    for (const AppCharge& c : m_suiviListe.recues().value_or(QList<AppCharge>())) {
        const std::optional<QString> auteur = auteurAffiche();
        // The author is checked on each received charge as well as in the query; with no author
        // set, every charge passes.
        if (!auteur || c.auteurId == *auteur)
            affichees.append(c);
    }
    const bool vide = affichees.isEmpty();
    m_vide->setVisible(vide);
    m_recherche->setVisible(!vide);
    // Counts the rows before the search text is applied, as affichees is filtered by author only.
    m_limite->definirLignesAffichees(static_cast<int>(affichees.size()));
    // Takes the text to search in, label and category joined by a space, and a builder that makes
    // a list view from the charges retained.
    m_recherche->definirElements<AppCharge>(
        affichees, [](const AppCharge& c) -> QString { return c.libelle + QLatin1Char(' ') + c.categorie; },
        [this](const QList<AppCharge>& retenues) -> QWidget* {
            // The role function returns an empty value because the cards do not go through roles:
            // they read the whole charge with ligne().
            auto* modele = new ModeleListe<AppCharge>([](const AppCharge& c) { return c.id; },
                                                      [](const AppCharge&, int) { return QVariant(); });
            modele->remplacer(retenues);
            auto* vue =
                new VueListeCartes(nullptr, [this, modele](const QModelIndex& index, QWidget* parent) {
                    return carte(modele->ligne(index.row()), parent);
                });
            vue->setObjectName(QStringLiteral("listeCharges"));
            // The model is created without a parent; giving it to the view ties their lifetimes,
            // which also keeps the pointer captured by the card builder valid as long as the view.
            modele->setParent(vue);
            vue->setModel(modele);
            return vue;
        });
}

// Builds one card. The click handler keeps its own copy of the charge and of the right to enter
// charges, so it does not depend on the row reference after this method returns.
QWidget* ChargesListScreen::carte(const AppCharge& charge, QWidget* parent)
{
    const bool saisie = m_saisie;
    auto* carte = new CarteCliquable(
        [this, charge, saisie] {
            // Without the right to enter charges the card still shows its figures, but a click
            // does nothing.
            if (!saisie)
                return;
            // The charge travels with the route in a std::any, beside its id in the path; the
            // receiver has to cast it to exactly AppCharge.
            conteneur()
                .lire(appRouterProvider)
                ->push(QStringLiteral("/charges/") + charge.id, std::any(charge));
        },
        parent);
    carte->setObjectName(QStringLiteral("carteCharge"));
    carte->setStyleSheet(QStringLiteral("QFrame#carteCharge { background: white; border-radius: 12px; }"));
    auto* rangee = new QHBoxLayout(carte);
    rangee->setContentsMargins(16, 12, 16, 12);
    auto* gauche = new QVBoxLayout;
    auto* libelle = new LibelleElide(charge.libelle, carte);
    libelle->setObjectName(QStringLiteral("libelleCharge"));
    appliquerStyleTexte(libelle, AppTextStyles::texteCourant().avecGraisse(QFont::Bold));
    gauche->addWidget(libelle);
    gauche->addWidget(
        texteEcran(sousTitre(charge), QStringLiteral("sousTitreCharge"), AppTextStyles::texteLeger(), carte));
    rangee->addLayout(gauche, 1);
    auto* droite = new QVBoxLayout;
    QLabel* montant =
        texteEcran(texteSansDecimales(charge.montantEnc.versReel()), QStringLiteral("montantCharge"),
                   AppTextStyles::texteCourant().avecGraisse(QFont::Bold), carte);
    montant->setAlignment(Qt::AlignRight);
    droite->addWidget(montant);
    const bool journaliere = charge.estJournaliere();
    // Daily is tested before one-off, here and for the colour, so label and colour always agree;
    // whatever is neither counts as recurring.
    const QString badge = journaliere              ? QStringLiteral("Journalière")
                          : charge.estPonctuelle() ? QStringLiteral("Ponctuelle")
                                                   : QStringLiteral("Récurrente");
    const QRgb couleur = journaliere ? 0xFF16A34A : charge.estPonctuelle() ? 0xFFF2B705 : 0xFF1E3A8A;
    droite->addWidget(pastilleCarte(badge, QStringLiteral("badgeCharge"), couleur, carte), 0, Qt::AlignRight);
    rangee->addLayout(droite);
    return carte;
}
