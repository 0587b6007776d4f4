/*
 * Shows a shop's sales documents as a searchable list of cards, for a subclass that supplies the
 * texts and the stream. Control runs in two stages: afficherEtat() turns shop, profile,
 * permissions and client names into a loading page, a restricted text or the list page, and
 * afficherListe() then fills that page from the latest documents. Stream events and picker changes
 * re-enter at the second stage, so they leave the page and its subscription alone. Both stages run
 * again on each change and must keep what is still valid.
 */
#include "app/presentation/screens/ventes/liste_documents_vente.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/clients/client_repository.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/clients/client_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/bouton_ajout_flottant.h"
#include "app/presentation/widgets/boutons/carte_cliquable.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "app/presentation/widgets/champs/selecteur_employe.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"

namespace
{
const QString caisse = QStringLiteral("caisse");

// A missing date gives an empty text, so the search text of an undated document simply ends after
// the client.
QString dateCourte(const std::optional<QDateTime>& date)
{
    return date ? date->toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

QDateTime dateDeTri(const ResumeDocumentVente& d)
{
    // Built once, since the sort calls this for each comparison.
    static const QDateTime defaut(QDate(2000, 1, 1), QTime(0, 0));
    return d.dateCreation.value_or(defaut);
}

// A row of the list, told apart by what it shows.
struct LigneListe {
    ResumeDocumentVente document;
    QString client;

    // The author and the badge's colour take no part: two rows that differ in these alone count as
    // equal.
    bool operator==(const LigneListe& autre) const
    {
        const ResumeDocumentVente& a = document;
        const ResumeDocumentVente& b = autre.document;
        return a.id == b.id && a.numero == b.numero && a.statut.libelle == b.statut.libelle &&
               a.totalTtc == b.totalTtc && a.dateCreation == b.dateCreation && client == autre.client;
    }
};

} // namespace

// Builds only the fixed frame: title bar, empty body area and hidden button. Nothing is followed
// yet, because ecouter() is pure virtual here and needs the finished subclass.
ListeDocumentsVente::ListeDocumentsVente(Conteneur& conteneur, Textes textes, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_textes(std::move(textes))
{
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(m_textes.titre, this));
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    m_ajouter = boutonAjoutFlottant(QStringLiteral("ajouterDocument"), m_textes.titre, this);
    // The explicit this-> matters: a bare conteneur would name the constructor's parameter, which
    // the lambda does not capture.
    connect(m_ajouter, &QPushButton::clicked, this,
            [this] { this->conteneur().lire(appRouterProvider)->push(m_textes.routeNouveau); });
    m_ajouter->hide();
}

ListeDocumentsVente::~ListeDocumentsVente() = default;

void ListeDocumentsVente::demarrer()
{
    // The watched values are copied into members because afficherEtat() also runs from
    // chargerClients(), outside this callback.
    partie([this](Lecteur& l) {
        m_boutique = l.watch(activeBoutiqueIdProvider);
        m_profil = profilCourant(l.watch(currentUserProfileProvider));
        m_permissions = l.watch(currentPermissionsProvider).valeur();
        afficherEtat();
    });
}

void ListeDocumentsVente::resizeEvent(QResizeEvent* evenement)
{
    VueObservatrice::resizeEvent(evenement);
    // The button belongs to no layout, so its position has to be computed again at each new size.
    placerBoutonFlottant(m_ajouter, this);
}

// The id is taken by value: the coroutine's frame keeps its own copy while it is suspended.
QCoro::Task<> ListeDocumentsVente::chargerClients(QString boutiqueId)
{
    // The screen may be destroyed during the wait below, so no member may be touched afterwards
    // until this pointer has been checked.
    QPointer<ListeDocumentsVente> moi(this);
    QCoro::Task<QList<ClientsTableData>> lecture =
        conteneur().lire(clientRepositoryProvider)->ecouterClientsAdaptatif(boutiqueId).premier();
    const QList<ClientsTableData> clients = co_await std::move(lecture);
    if (!moi)
        co_return;
    QHash<QString, QString> noms;
    for (const ClientsTableData& c : clients)
        noms.insert(c.id, c.nom);
    // Setting the optional is what ends the loading state. A shop without clients stores an empty
    // hash, which still counts as loaded.
    m_clients = std::move(noms);
    afficherEtat();
}

// Forgets everything that lived inside the old body before swapping it. m_zoneListe is a raw
// pointer to a layout of the old page and would dangle; while it is null, afficherListe() does
// nothing.
void ListeDocumentsVente::remplacerCorps(QWidget* corps)
{
    m_zoneListe = nullptr;
    m_contenuListe.clear();
    m_recherche.clear();
    remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
}

void ListeDocumentsVente::afficherEtat()
{
    if (m_boutique && !m_clientsDemandes) {
        // Set before the launch: the coroutine may finish at once and call afficherEtat() again,
        // which must not start a second read.
        m_clientsDemandes = true;
        lancerDetache(chargerClients(*m_boutique), this);
    }
    if (!m_boutique || !m_permissions || !m_clients) {
        m_ajouter->hide();
        m_suivi.annuler();
        // An empty key matches no later one, so the list page and its subscription are built
        // afresh once the data is back.
        m_suiviCle.clear();
        // An indicator already on display is kept rather than replaced at each call.
        if (!m_corps || m_corps->objectName() != QLatin1String("chargement")) {
            QWidget* page = pageChargement(this);
            page->setObjectName(QStringLiteral("chargement"));
            remplacerCorps(page);
        }
        return;
    }
    // A missing profile does not hold the page back; the permission checks then simply receive no
    // account type.
    const std::optional<AppTypeCompte> type =
        m_profil ? std::optional<AppTypeCompte>(m_profil->typeCompte) : std::nullopt;
    if (!aLaPermission(m_textes.actionVoir, caisse, *m_permissions, type)) {
        m_ajouter->hide();
        m_suivi.annuler();
        m_suiviCle.clear();
        remplacerCorps(
            texteCentreEcran(QStringLiteral("— Accès restreint —"), QStringLiteral("accesRestreint"), this));
        return;
    }
    const std::optional<UtilisateurCloud> utilisateur =
        conteneur().lire(firebaseAuthProvider)->utilisateurActuel();
    m_uid = utilisateur ? utilisateur->uid : QString();
    const bool tous = aLaPermission(m_textes.actionVoirTous, caisse, *m_permissions, type);
    // The key names what the page was built for: shop "b1" gives "b1/tous" or "b1/moi". A change
    // of shop or of scope therefore rebuilds the page, while other changes stop at the test below
    // and keep the search box and the subscription.
    const QString cle = *m_boutique + (tous ? QStringLiteral("/tous") : QStringLiteral("/moi"));
    m_ajouter->show();
    m_ajouter->raise();
    placerBoutonFlottant(m_ajouter, this);
    if (cle == m_suiviCle && m_zoneListe)
        return;
    m_suiviCle = cle;
    m_tous = tous;

    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("pageDocuments"));
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(16, 8, 16, 8);
    colonne->setSpacing(8);
    // The choice lives in m_collaborateur, so a rebuilt picker starts from it. A new choice only
    // filters the documents already received again, without a new subscription.
    if (tous) {
        auto* selecteur = new SelecteurEmploye(
            conteneur(), m_collaborateur,
            [this](const std::optional<QString>& valeur) {
                m_collaborateur = valeur;
                afficherListe();
            },
            page);
        selecteur->setObjectName(QStringLiteral("selecteurCollaborateur"));
        colonne->addWidget(selecteur);
    }
    auto* zone = new QVBoxLayout;
    colonne->addLayout(zone, 1);
    remplacerCorps(page);
    // Must follow remplacerCorps(), which resets this pointer to null.
    m_zoneListe = zone;
    // Drops the previous shop's documents, so afficherListe() shows its indicator until the new
    // stream delivers.
    m_documents.reset();
    afficherListe();
    QPointer<ListeDocumentsVente> moi(this);
    // Subscribed last, so that page and zone are ready even for a list delivered at once. The
    // callbacks hold a guarded pointer because they may outlive the screen.
    m_suivi = ecouter(*m_boutique)
                  .ecouter(
                      [moi](const QList<ResumeDocumentVente>& documents) {
                          if (!moi)
                              return;
                          moi->m_documents = documents;
                          moi->afficherListe();
                      },
                      [moi](std::exception_ptr) {
                          // An unreadable document: the list stays on its progress indicator.
                          if (!moi)
                              return;
                          moi->m_documents.reset();
                          moi->afficherListe();
                      });
}

// Chooses between indicator, empty text and search box with list, always from the complete
// m_documents. It can be called at any time, and returns at once when no list page is up.
void ListeDocumentsVente::afficherListe()
{
    if (!m_zoneListe)
        return;
    if (!m_documents) {
        if (!m_contenuListe || m_contenuListe->objectName() != QLatin1String("chargement")) {
            QWidget* page = pageChargement(this);
            page->setObjectName(QStringLiteral("chargement"));
            // Forgetting the box makes the next non-empty list create a new one, since its place
            // is taken here.
            m_recherche.clear();
            remplacerCorpsEcran(m_contenuListe, page, m_zoneListe);
        }
        return;
    }
    // Sorting and filtering work on a copy; m_documents stays complete, so clearing the
    // collaborator brings everybody back without a new read.
    QList<ResumeDocumentVente> documents = *m_documents;
    // Stable, so documents with equal dates, the undated ones among them, keep the order in which
    // the stream gave them.
    std::stable_sort(documents.begin(), documents.end(),
                     [](const ResumeDocumentVente& a, const ResumeDocumentVente& b) {
                         return dateDeTri(a) > dateDeTri(b);
                     });
    // No author means no filter, which happens only with the wide permission and no collaborator
    // chosen. Once an author is set, a document without auteurId differs from it and is dropped
    // too.
    const std::optional<QString> auteur = m_tous ? m_collaborateur : std::optional<QString>(m_uid);
    if (auteur)
        documents.erase(
            std::remove_if(documents.begin(), documents.end(),
                           [&auteur](const ResumeDocumentVente& d) { return d.auteurId != auteur; }),
            documents.end());
    if (documents.isEmpty()) {
        m_recherche.clear();
        remplacerCorpsEcran(m_contenuListe,
                            texteCentreEcran(m_textes.vide, QStringLiteral("aucunDocument"), this),
                            m_zoneListe);
        return;
    }
    // The existing box is reused when documents change, and only receives the new elements.
    if (!m_recherche) {
        auto* recherche = new ListSearchField(m_textes.indication, this);
        recherche->setObjectName(QStringLiteral("recherche"));
        remplacerCorpsEcran(m_contenuListe, recherche, m_zoneListe);
        m_recherche = recherche;
    }
    m_recherche->definirElements<ResumeDocumentVente>(
        documents,
        [this](const ResumeDocumentVente& d) {
            // For example "DV-7 Client inconnu 05/03/2024": one text, so number, client and date
            // can all be searched.
            return QStringList{d.numero, nomClient(d.clientId), dateCourte(d.dateCreation)}.join(
                QLatin1Char(' '));
        },
        [this](const QList<ResumeDocumentVente>& retenus) -> QWidget* {
            QList<LigneListe> lignes;
            for (const ResumeDocumentVente& d : retenus)
                lignes.append({d, nomClient(d.clientId)});
            // The document's id is the row's key; the number is served as display text, and other
            // roles get an invalid QVariant.
            auto* modele = new ModeleListe<LigneListe>([](const LigneListe& l) { return l.document.id; },
                                                       [](const LigneListe& l, int role) {
                                                           return role == Qt::DisplayRole
                                                                      ? QVariant(l.document.numero)
                                                                      : QVariant();
                                                       });
            modele->remplacer(lignes);
            auto* liste =
                new VueListeCartes(nullptr, [this, modele](const QModelIndex& index, QWidget* parent) {
                    const LigneListe& l = modele->ligne(index.row());
                    return ligne(l.document, parent);
                });
            liste->setObjectName(QStringLiteral("listeDocuments"));
            // A Qt view does not own its model. This ties their lifetimes, which also keeps the
            // raw pointer captured by the card builder valid.
            modele->setParent(liste);
            liste->setModel(modele);
            return liste;
        });
}

QString ListeDocumentsVente::nomClient(const QString& clientId) const
{
    // An id absent from the names read at the start gives the fallback text.
    return m_clients ? m_clients->value(clientId, QStringLiteral("Client inconnu")) : QString();
}

QWidget* ListeDocumentsVente::ligne(const ResumeDocumentVente& d, QWidget* parent)
{
    // Copied into the click handler, because d refers to a row of the model that may be gone by
    // then.
    const QString route = m_textes.routeDetail + d.id;
    auto* carte =
        new CarteCliquable([this, route] { conteneur().lire(appRouterProvider)->push(route); }, parent);
    carte->setObjectName(QStringLiteral("ligneDocument"));
    // The selector limits the style to the card: QLabel is a QFrame too and would otherwise take
    // the background and radius.
    carte->setStyleSheet(QStringLiteral("QFrame#ligneDocument { background: %1; border-radius: 12px; }")
                             .arg(CouleursApp::nomCss(CouleursApp::surface)));
    auto* disposition = new QHBoxLayout(carte);
    disposition->setContentsMargins(12, 10, 12, 10);
    disposition->setSpacing(12);
    auto* icone = new QLabel(carte);
    icone->setObjectName(QStringLiteral("iconeDocument"));
    icone->setPixmap(iconeApp(m_textes.icone, QColor::fromRgba(d.statut.couleur)).pixmap(28, 28));
    disposition->addWidget(icone, 0, Qt::AlignVCenter);
    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(2);
    colonne->addWidget(texteEcran(d.numero, QStringLiteral("numeroDocument"),
                                  AppTextStyles::texteCourant().avecGraisse(QFont::Medium), carte));
    colonne->addWidget(texteEcran(nomClient(d.clientId), QStringLiteral("clientDocument"),
                                  AppTextStyles::texteLeger(), carte));
    if (d.dateCreation)
        colonne->addWidget(texteEcran(dateCourte(d.dateCreation), QStringLiteral("dateDocument"),
                                      AppTextStyles::texteLeger(), carte));
    disposition->addLayout(colonne, 1);
    auto* droite = new QVBoxLayout;
    droite->setSpacing(4);
    droite->addWidget(badgeStatut(d.statut, QStringLiteral("statutDocument"), carte), 0, Qt::AlignRight);
    // llround takes halves away from zero: 12.5 shows as 13.
    QLabel* montant =
        texteEcran(QString::number(std::llround(d.totalTtc.versReel())), QStringLiteral("montantDocument"),
                   AppTextStyles::texteCourant().avecGraisse(QFont::Bold), carte);
    montant->setAlignment(Qt::AlignRight);
    droite->addWidget(montant);
    disposition->addLayout(droite);
    // Must come after the last label is created. Clicks on a text, icon or badge then fall through
    // to the card, which opens the detail.
    for (QLabel* l : carte->findChildren<QLabel*>())
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return carte;
}
