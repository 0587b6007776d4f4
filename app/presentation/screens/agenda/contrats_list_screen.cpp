/*
 * Lists the contracts of the active shop, newest first, with a filter by employee and a text
 * search. lire takes in the watched values and, for a new shop, starts two independent loads:
 * client names, read once, and contracts, followed live. Each of them ends in afficher, which
 * shows a loading page until what it needs has arrived and then filters, sorts and builds the
 * cards. Since either load can finish first, afficher must cope with members that are still empty.
 */
#include "app/presentation/screens/agenda/contrats_list_screen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/clients/client_repository.h"
#include "app/data/repositories/agenda/contrat_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/agenda/contrat_repository_provider.h"
#include "app/presentation/providers/clients/client_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/agenda/module_agenda.h"
#include "app/presentation/screens/agenda/textes_contrats.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/bouton_ajout_flottant.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "app/presentation/widgets/champs/selecteur_employe.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/cloud/utilisateur_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/values/texte_erreur.h"

namespace
{

// A contract without a creation date is treated as created at the start of 2000, so it sorts after
// contracts with a later date instead of failing the comparison.
QDateTime momentDeTri(const AppContrat& c)
{
    return c.dateCreation.value_or(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
}

} // namespace

ContratsListScreen::ContratsListScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("contratsListScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Contrats"), this));
    m_selecteur = new SelecteurEmploye(
        conteneur, std::nullopt,
        [this](const std::optional<QString>& uid) {
            // The choice is stored first, then written back to the selector, because the filter in
            // afficher reads m_employeChoisi and not the widget.
            m_employeChoisi = uid;
            m_selecteur->definirValeur(uid);
            afficher();
        },
        this);
    m_selecteur->setObjectName(QStringLiteral("selecteurEmploye"));
    auto* filtre = new QHBoxLayout;
    filtre->setContentsMargins(16, 12, 16, 0);
    filtre->addWidget(m_selecteur);
    colonne->addLayout(filtre);
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    m_ajouter =
        boutonAjoutFlottant(QStringLiteral("boutonNouveauContrat"), QStringLiteral("Nouveau contrat"), this);
    // The explicit this-> is needed: inside the constructor the parameter named conteneur hides
    // the method of the same name.
    connect(m_ajouter, &QPushButton::clicked, this,
            [this] { this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/contrats/nouveau")); });
    // Registered last, because lire ends in afficher, which uses the selector, the add button and
    // the body layout.
    partie([this](Lecteur& l) { lire(l); });
}

ContratsListScreen::~ContratsListScreen() = default;

// The add button is outside the layouts, so it has to be placed again after each change of size.
void ContratsListScreen::resizeEvent(QResizeEvent* evenement)
{
    VueObservatrice::resizeEvent(evenement);
    placerBoutonFlottant(m_ajouter, this);
}

// Permissions and user are refreshed on every pass, but data is reloaded only when the shop
// changes. A change of permission alone just redraws from what is already loaded.
void ContratsListScreen::lire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    m_permis = permissionStock(l, QStringLiteral("consulter_contrats_signes"), moduleAgenda);
    // An undecided permission counts as refused here, so colleagues' contracts stay hidden until
    // the right is confirmed. m_permis, by contrast, keeps the undecided state so that afficher
    // can show loading.
    m_tousVisibles =
        permissionStock(l, QStringLiteral("voir_contrats_tous_employes"), moduleAgenda).value_or(false);
    const EtatAsync<std::optional<UtilisateurCloud>> auth = l.watch(authStateProvider);
    // Flattens two levels of absence, state not yet known and nobody signed in, into one empty
    // optional.
    const std::optional<UtilisateurCloud> utilisateur = auth.valeur().value_or(std::nullopt);
    m_uid = utilisateur ? utilisateur->uid : QString();
    if (boutique != m_boutique) {
        m_boutique = boutique;
        // Both results are emptied before the new loads start, otherwise the previous shop's
        // contracts or names would stay visible in the meantime.
        m_nomsClients.reset();
        m_contrats.reset();
        m_abonnement = Abonnement();
        if (boutique) {
            lancerDetache(_chargerClients(*boutique), this);
            suivre(*boutique);
        }
    }
    afficher();
}

// Takes the first list of clients and stops there, so a client renamed later keeps the old name
// here until the shop changes.
QCoro::Task<> ContratsListScreen::_chargerClients(QString boutiqueId)
{
    QPointer<ContratsListScreen> moi(this);
    QCoro::Task<QList<ClientsTableData>> lecture =
        conteneur().lire(clientRepositoryProvider)->ecouterClientsAdaptatif(boutiqueId).premier();
    const QList<ClientsTableData> clients = co_await std::move(lecture);
    // The shop may have changed during the wait. A late answer for the previous shop is dropped,
    // so it cannot overwrite the names of the current one.
    if (!moi || m_boutique != boutiqueId)
        co_return;
    QHash<QString, QString> noms;
    for (const ClientsTableData& c : clients)
        noms.insert(c.id, c.nom);
    m_nomsClients = std::move(noms);
    afficher();
}

void ContratsListScreen::suivre(const QString& boutiqueId)
{
    QPointer<ContratsListScreen> moi(this);
    // Assigning replaces the subscription held so far. Each list received replaces the previous
    // one entirely, while an error shows a message and keeps the last list.
    m_abonnement = conteneur()
                       .lire(contratRepositoryProvider)
                       ->ecouterContrats(boutiqueId)
                       .ecouter(
                           [moi](const QList<AppContrat>& contrats) {
                               if (!moi)
                                   return;
                               moi->m_contrats = contrats;
                               moi->afficher();
                           },
                           [moi](std::exception_ptr erreur) {
                               if (moi)
                                   afficherMessage(moi, QStringLiteral("Erreur : ") + texteErreur(erreur));
                           });
}

// Falls back to "Client inconnu" in three cases: the contract has no client signatory, the names
// are not loaded, or the client's id is not among them.
QString ContratsListScreen::_nomClient(const AppContrat& contrat) const
{
    const std::optional<AppSignataire> client = contrat.signataireClient();
    if (!client || !m_nomsClients || !m_nomsClients->contains(client->personneId))
        return QStringLiteral("Client inconnu");
    return m_nomsClients->value(client->personneId);
}

void ContratsListScreen::afficher()
{
    // An empty list of names still counts as ready, since the test is whether the load has
    // finished. It also guards the dereferences of m_permis below.
    const bool pret = m_boutique && m_permis && m_nomsClients;
    m_selecteur->setVisible(pret && *m_permis && m_tousVisibles);
    m_ajouter->setVisible(pret && *m_permis);
    // Contracts are waited for only by those allowed to see them. With m_permis false and the
    // names loaded, the restricted text appears even if m_contrats is still empty.
    if (!pret || (*m_permis && !m_contrats)) {
        remplacerCorpsEcran(m_corps, pageChargement(this), m_zoneCorps);
        return;
    }
    if (!*m_permis) {
        remplacerCorpsEcran(m_corps, texteAccesRestreint(this), m_zoneCorps);
        return;
    }
    QList<AppContrat> gardes;
    // With the right to see everything and no employee chosen, auteur is empty and all contracts
    // pass; with an employee chosen, only that author's do. Without the right, the user's own id
    // is used and an earlier choice in the selector is ignored.
    const std::optional<QString> auteur = m_tousVisibles ? m_employeChoisi : std::optional<QString>(m_uid);
    for (const AppContrat& c : *m_contrats)
        if (!auteur || c.auteurId == *auteur)
            gardes.append(c);
    // The comparison is reversed to put the newest first. Being stable, the sort leaves contracts
    // with equal moments, such as those without a date, in the order received.
    std::stable_sort(gardes.begin(), gardes.end(), [](const AppContrat& a, const AppContrat& b) {
        return momentDeTri(a) > momentDeTri(b);
    });
    if (gardes.isEmpty()) {
        remplacerCorpsEcran(
            m_corps, texteCentreEcran(QStringLiteral("Aucun contrat."), QStringLiteral("aucunContrat"), this),
            m_zoneCorps);
        return;
    }
    // A new field is built at each redraw, so the text typed so far is carried over; otherwise
    // each live update would clear the search. This must happen before the body is replaced. If
    // the previous body was a loading page or a message, the cast gives null and the search starts
    // empty.
    auto* recherche = new ListSearchField(QStringLiteral("Rechercher un contrat..."), this);
    recherche->setObjectName(QStringLiteral("rechercheContrats"));
    if (m_corps)
        if (auto* precedente = qobject_cast<ListSearchField*>(m_corps.data()))
            recherche->definirRecherche(precedente->recherche());
    remplacerCorpsEcran(m_corps, recherche, m_zoneCorps);
    recherche->definirElements<AppContrat>(
        gardes,
        [this](const AppContrat& c) -> QString {
            // This is the text the search runs on: model name, client name and date in the form
            // shown, separated by spaces. Without a date the last part is empty.
            return c.modeleNom + QLatin1Char(' ') + _nomClient(c) + QLatin1Char(' ') +
                   (c.dateCreation ? c.dateCreation->toString(QStringLiteral("dd/MM/yyyy")) : QString());
        },
        [this](const QList<AppContrat>& retenus) -> QWidget* {
            auto* liste = new QWidget;
            auto* colonne = new QVBoxLayout(liste);
            for (const AppContrat& c : retenus)
                colonne->addWidget(carte(c, liste));
            // Takes up the spare height, so a few cards stay at the top instead of spreading out.
            colonne->addStretch(1);
            return liste;
        });
}

// The whole card is one button, with icon and labels laid out inside it. The local variable hides
// the method's own name within this body.
QWidget* ContratsListScreen::carte(const AppContrat& contrat, QWidget* parent)
{
    auto* carte = new QPushButton(parent);
    carte->setObjectName(QStringLiteral("carteContrat"));
    carte->setAccessibleName(contrat.id);
    // A QPushButton works out its size from its own text and icon, both empty here, so the height
    // for the two lines of text is set by hand.
    carte->setMinimumHeight(64);
    carte->setCursor(Qt::PointingHandCursor);
    carte->setStyleSheet(
        QStringLiteral("#carteContrat { background: white; border: none; border-radius: 10px;"
                       " text-align: left; }"));
    auto* rangee = new QHBoxLayout(carte);
    const QColor couleur = QColor::fromRgba(couleurStatutContrat(contrat));
    auto* icone = new QLabel(carte);
    icone->setPixmap(iconeApp(QStringLiteral("recu"), couleur).pixmap(24, 24));
    rangee->addWidget(icone);
    auto* textes = new QVBoxLayout;
    textes->addWidget(texteEcran(contrat.modeleNom, QStringLiteral("titreContrat"),
                                 AppTextStyles::texteCourant().avecGraisse(QFont::Medium), carte));
    textes->addWidget(
        texteEcran(_nomClient(contrat), QStringLiteral("clientContrat"), AppTextStyles::texteLeger(), carte));
    rangee->addLayout(textes, 1);
    QLabel* statut =
        texteEcran(libelleStatutContrat(contrat), QStringLiteral("statutContrat"),
                   AppTextStyles::texteLeger().avecGraisse(QFont::Medium).avecCouleur(couleur), carte);
    QColor fond = couleur;
    fond.setAlphaF(0.15);
    // Appended to keep the text style already set. The background is the status colour at 15 %
    // opacity, with the alpha kept by HexArgb.
    statut->setStyleSheet(statut->styleSheet() +
                          QStringLiteral(" background: %1; border-radius: 8px; padding: 2px 8px;")
                              .arg(fond.name(QColor::HexArgb)));
    statut->setProperty("couleur", couleur.name());
    rangee->addWidget(statut);
    // The id is copied for the click handler, because the contract reference does not outlive the
    // building of the list.
    const QString id = contrat.id;
    connect(carte, &QPushButton::clicked, this,
            [this, id] { conteneur().lire(appRouterProvider)->push(QStringLiteral("/contrats/") + id); });
    return carte;
}
