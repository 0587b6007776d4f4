/*
 * Merges the sales read through a shared paged holder with those still queued on this device, and
 * draws them as clickable cards. construire waits for the shop, the permissions and the clients,
 * then choisirListe selects the holder, suivreFile listens to the queue and afficherListe draws.
 * The listeners store what they receive in m_stockees, m_erreurListe or m_enAttente and call
 * afficherListe, which works from these fields alone. m_zoneListe links the two halves: it is null
 * while the body is not the sales page, and afficherListe then does nothing.
 */
#include "app/presentation/screens/ventes/ventes_list_screen.h"

#include <algorithm>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/core/services/rest/liste_rest_paginee.h"
#include "app/core/services/rest/registre_listes_rest.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/clients_dao.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "app/presentation/widgets/champs/selecteur_employe.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/bandeaux_liste_rest.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/boutons_actualiser_liste.h"
#include "app/presentation/widgets/ecrans/pied_voir_plus.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/values/json_texte.h"

namespace
{

// A status outside these four gets the opaque grey rather than an error. ligneVente takes one
// result for the icon, the status chip and the conflict triangle, so the three agree.
QRgb couleurStatut(const QString& statut)
{
    if (statut == QLatin1String("validee"))
        return 0xFF16A34A;
    if (statut == QLatin1String("annulee"))
        return CouleursApp::erreur;
    if (statut == QLatin1String("remboursee"))
        return 0xFFEAB308;
    if (statut == QLatin1String("conflit_stock"))
        return 0xFFEA580C;
    return 0xFF374151;
}

// An absent date gives an empty text. The card and the search text both use this format, so 5
// March 2024 is "05/03/2024" in both.
QString dateCourte(const std::optional<QDateTime>& date)
{
    return date ? date->toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

// Undated sales count as 1 January 2000.
QDateTime dateDeTri(const AppVenteResume& v)
{
    // Built once, because the sort asks for it again at each comparison of an undated sale.
    static const QDateTime defaut(QDate(2000, 1, 1), QTime(0, 0));
    return v.date.value_or(defaut);
}

// A row of the list: the sale and its client's text, told apart by what the row shows.
struct LigneListeVentes {
    AppVenteResume vente;
    QString client;

    // Covers what ligneVente draws, so a field newly shown on the card belongs here too; otherwise
    // two rows that look different would compare equal. The total is compared unrounded although
    // the card shows it rounded.
    bool operator==(const LigneListeVentes& autre) const
    {
        const AppVenteResume& a = vente;
        const AppVenteResume& b = autre.vente;
        return a.id == b.id && a.numeroAffiche() == b.numeroAffiche() && a.statut == b.statut &&
               a.totalTtc == b.totalTtc && a.statutLivraison == b.statutLivraison && a.date == b.date &&
               a.enAttente == b.enAttente && client == autre.client;
    }
};

// A card that opens its sale on a click.
class CarteVente final : public QFrame
{
public:
    // ouvrir is called without a check, so it must hold a function: calling an empty std::function
    // throws.
    CarteVente(std::function<void()> ouvrir, QWidget* parent)
        : QFrame(parent)
        , m_ouvrir(std::move(ouvrir))
    {
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* evenement) override
    {
        // Qt sends the release to the card that was pressed even when the pointer has left it. The
        // rect test therefore drops a press that was dragged off the card, which lets the user
        // change their mind.
        if (evenement->button() == Qt::LeftButton && rect().contains(evenement->position().toPoint()))
            m_ouvrir();
    }

private:
    std::function<void()> m_ouvrir;
};

QWidget*
ligneVente(const AppVenteResume& v, const QString& client, std::function<void()> ouvrir, QWidget* parent)
{
    auto* ligne = new CarteVente(std::move(ouvrir), parent);
    ligne->setObjectName(QStringLiteral("ligneVente"));
    // A QLabel is itself a QFrame, so the selector is tied to the object name; a bare QFrame rule
    // would give the labels inside the card this background and radius too.
    ligne->setStyleSheet(QStringLiteral("QFrame#ligneVente { background: %1; border-radius: 12px; }")
                             .arg(CouleursApp::nomCss(CouleursApp::surface)));
    const QRgb couleur = couleurStatut(v.statut);
    const QString css = CouleursApp::nomCss(couleur);
    auto* disposition = new QHBoxLayout(ligne);
    disposition->setContentsMargins(12, 10, 12, 10);
    disposition->setSpacing(12);
    auto* icone = new QLabel(ligne);
    icone->setObjectName(QStringLiteral("iconeVente"));
    icone->setProperty("couleur", css);
    icone->setPixmap(iconeApp(QStringLiteral("caisse"), QColor::fromRgba(couleur)).pixmap(28, 28));
    disposition->addWidget(icone, 0, Qt::AlignVCenter);

    auto* colonne = new QVBoxLayout;
    colonne->setSpacing(2);
    auto* premiere = new QHBoxLayout;
    premiere->setSpacing(6);
    if (v.enAttente) {
        auto* badge = new QLabel(QStringLiteral("Provisoire"), ligne);
        badge->setObjectName(QStringLiteral("badgeProvisoire"));
        badge->setStyleSheet(
            QStringLiteral("background: %1; color: white; border-radius: 6px; padding: 1px 6px;")
                .arg(CouleursApp::nomCss(0xFFEA580C)));
        premiere->addWidget(badge);
    }
    auto* numero = new QLabel(v.numeroAffiche(), ligne);
    numero->setObjectName(QStringLiteral("numeroVente"));
    appliquerStyleTexte(numero, AppTextStyles::texteCourant().avecGraisse(QFont::Medium));
    premiere->addWidget(numero);
    premiere->addStretch(1);
    colonne->addLayout(premiere);
    auto* texteClient = new QLabel(client, ligne);
    texteClient->setObjectName(QStringLiteral("clientVente"));
    appliquerStyleTexte(texteClient, AppTextStyles::texteLeger());
    colonne->addWidget(texteClient);
    // An undated sale gets no date line at all; the date it is sorted by stays out of sight.
    if (v.date) {
        auto* date = new QLabel(dateCourte(v.date), ligne);
        date->setObjectName(QStringLiteral("dateVente"));
        appliquerStyleTexte(date, AppTextStyles::texteLeger());
        colonne->addWidget(date);
    }
    // The only stretch in the row: this column takes the spare width and keeps the chip and the
    // amount against the right edge.
    disposition->addLayout(colonne, 1);

    auto* puce = new QLabel(ligne);
    puce->setObjectName(QStringLiteral("statutVente"));
    puce->setProperty("couleur", css);
    // Only the stock conflict is reworded; other statuses appear exactly as they are stored.
    puce->setText(v.statut == QLatin1String("conflit_stock") ? QStringLiteral("Conflit stock") : v.statut);
    puce->setStyleSheet(
        QStringLiteral("color: %1; border: 1px solid %1; border-radius: 8px; padding: 2px 8px;").arg(css));
    // Keeps the border tight around the text; with its default policy the label would be stretched
    // to the height of the row.
    puce->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* zonePuce = new QHBoxLayout;
    zonePuce->setSpacing(4);
    if (v.statut == QLatin1String("conflit_stock")) {
        auto* alerte = new QLabel(ligne);
        alerte->setObjectName(QStringLiteral("alerteConflit"));
        alerte->setPixmap(
            iconeApp(QStringLiteral("triangle_alerte"), QColor::fromRgba(couleur)).pixmap(16, 16));
        zonePuce->addWidget(alerte);
    }
    zonePuce->addWidget(puce);
    disposition->addLayout(zonePuce);

    auto* droite = new QVBoxLayout;
    droite->setSpacing(2);
    // Rounded to a whole number for display only, halves away from zero: 1249.50 shows 1250 and
    // 1249.49 shows 1249.
    auto* montant = new QLabel(QString::number(std::llround(v.totalTtc.versReel())), ligne);
    montant->setObjectName(QStringLiteral("montantVente"));
    montant->setAlignment(Qt::AlignRight);
    appliquerStyleTexte(montant, AppTextStyles::texteCourant().avecGraisse(QFont::Bold));
    droite->addWidget(montant);
    if (v.statutLivraison == QLatin1String("reserve_paye")) {
        auto* reserve = new QLabel(QStringLiteral("Réservé"), ligne);
        reserve->setObjectName(QStringLiteral("venteReservee"));
        reserve->setAlignment(Qt::AlignRight);
        appliquerStyleTexte(reserve, AppTextStyles::texteLeger());
        droite->addWidget(reserve);
    }
    disposition->addLayout(droite);
    return ligne;
}

} // namespace

VentesListScreen::VentesListScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("ventesListScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto* barre = new BarreApplication(QStringLiteral("Ventes"), this);
    // choisirListe adds the refresh button through this pointer without a check, so the bar's
    // layout has to be a QHBoxLayout.
    m_barre = qobject_cast<QHBoxLayout*>(barre->layout());
    colonne->addWidget(barre);
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    // Comes last because construire fills m_zoneCorps and, through choisirListe, m_barre.
    m_partie = &partie([this](Lecteur& l) { construire(l); });
}

VentesListScreen::~VentesListScreen() = default;

// Reads the shop's clients once, as a snapshot for texteClient, then has construire run again. The
// id is taken by value so that it outlives the caller's variable across the wait.
QCoro::Task<> VentesListScreen::chargerClients(QString boutiqueId)
{
    // The screen can be destroyed during the wait, so no member is touched afterwards before this
    // pointer is checked.
    QPointer<VentesListScreen> moi(this);
    const std::shared_ptr<AppDatabase> base = conteneur().lire(appDatabaseProvider);
    QCoro::Task<QList<ClientsTableData>> lecture = base->clientsDao().ecouterClients(boutiqueId).premier();
    QList<ClientsTableData> clients = co_await std::move(lecture);
    if (!moi)
        co_return;
    m_clients = std::move(clients);
    // Has to drop before the rebuild, or construire would put the loading page back.
    m_chargement = false;
    m_partie->reconstruire();
}

// Serves both the card and the search text. A sale without a client and one whose client is
// flagged as walk-in read the same, whatever name the flagged record carries; an id absent from
// the snapshot gives "Client inconnu".
QString VentesListScreen::texteClient(const AppVenteResume& vente) const
{
    if (!vente.clientId)
        return QStringLiteral("Client Divers");
    const auto client = std::find_if(m_clients.begin(), m_clients.end(),
                                     [&vente](const ClientsTableData& c) { return c.id == *vente.clientId; });
    if (client == m_clients.end())
        return QStringLiteral("Client inconnu");
    return client->estClientDivers ? QStringLiteral("Client Divers") : client->nom;
}

void VentesListScreen::construire(Lecteur& l)
{
    // The four watches come before the first return, so a build that stops early still depends on
    // all of them.
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    const EtatAsync<std::optional<UtilisateurCloud>> auth = l.watch(authStateProvider);
    if (boutique && !m_clientsDemandes) {
        // Raised before the launch, because construire runs again while the read is pending and
        // would otherwise start another one.
        m_clientsDemandes = true;
        lancerDetache(chargerClients(*boutique), this);
    }
    // Waiting for the clients as well avoids drawing cards on which known clients would read
    // "Client inconnu".
    if (!boutique || !permissions.aDonnee() || m_chargement) {
        remplacerCorps(pageChargement(this));
        return;
    }
    const std::optional<AppTypeCompte> type =
        profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    if (!aLaPermission(QStringLiteral("creer_vente"), QStringLiteral("caisse"), *permissions.valeur(),
                       type)) {
        remplacerCorps(
            texteCentreEcran(QStringLiteral("— Accès restreint —"), QStringLiteral("accesRestreint"), this));
        return;
    }
    // With no profile the type is empty and differs from proprietaire, so the permission alone
    // decides.
    const bool tous = type == AppTypeCompte::proprietaire ||
                      aLaPermission(QStringLiteral("voir_ventes_tous_employes"), QStringLiteral("caisse"),
                                    *permissions.valeur(), type);
    // Folds two cases into one: no authentication value yet, and a value that says nobody is
    // signed in.
    const std::optional<UtilisateurCloud> utilisateur = auth.valeur().value_or(std::nullopt);
    if (!utilisateur)
        return;
    // choisirListe goes first since it creates m_zoneListe. The explicit draw at the end matters
    // when neither the list nor the queue has changed, for instance to apply another value of
    // m_tous.
    choisirListe(*boutique, utilisateur->uid, tous);
    suivreFile(*boutique);
    afficherListe();
}

void VentesListScreen::choisirListe(const QString& boutiqueId, const QString& uid, bool tous)
{
    // No employee means the sales of the whole shop; the key is derived from it, so the two views
    // use separate keys.
    const std::optional<QString> employe = tous ? std::nullopt : std::optional<QString>(uid);
    const QString cle = VenteRepository::cleListeRest(boutiqueId, employe);
    // Stored before the early return because afficherListe filters by them even when the page is
    // kept.
    m_tous = tous;
    m_uid = uid;
    // A rebuild with the same key keeps the page, and with it the text being searched.
    if (m_cle == cle && m_liste && m_corps)
        return;
    m_cle = cle;
    m_liste =
        RegistreListesRest::obtenirSource<ListeRestPaginee<AppVenteResume>>(uid, cle, [boutiqueId, employe] {
            return VenteRepository::nouvelleListeVentesRest(boutiqueId, employe);
        });
    // Whatever the holder already has can be drawn at once; without a value, afficherListe shows
    // the loading page.
    m_stockees = m_liste->elements();
    m_erreurListe = nullptr;

    // The old button is bound to the previous holder. Deleting through an empty pointer does
    // nothing, which covers the first call.
    delete m_actualiser.data();
    auto* actualiser = new BoutonActualiserPagine(m_liste, this);
    actualiser->setObjectName(QStringLiteral("actualiserVentes"));
    m_barre->addWidget(actualiser);
    m_actualiser = actualiser;

    auto* page = new QWidget(this);
    // remplacerCorps recognises the sales page by this name; under another one it would drop the
    // key and m_zoneListe just set up here.
    page->setObjectName(QStringLiteral("pageVentes"));
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(16, 8, 16, 8);
    colonne->setSpacing(8);
    colonne->addWidget(new BandeauListePaginee(m_liste->etat().flux(), page));
    m_selecteur.clear();
    if (tous) {
        // Starts from m_collaborateur, so the choice survives a rebuilt page. A new choice only
        // filters what is loaded and reads nothing.
        m_selecteur = new SelecteurEmploye(
            conteneur(), m_collaborateur,
            [this](const std::optional<QString>& valeur) {
                m_collaborateur = valeur;
                afficherListe();
            },
            page);
        m_selecteur->setObjectName(QStringLiteral("selecteurCollaborateur"));
        colonne->addWidget(m_selecteur);
    }
    m_zoneListe = new QVBoxLayout;
    colonne->addLayout(m_zoneListe, 1);
    // The callbacks below hold this holder rather than read m_liste, so they keep it alive and
    // still act on the right one if m_liste has moved on.
    const std::shared_ptr<ListeRestPaginee<AppVenteResume>> liste = m_liste;
    colonne->addWidget(new PiedVoirPlus(
        liste->etat().flux(), [liste] { liste->voirPlus(); }, page));
    // Both point into the page about to be replaced; emptied so that afficherListe creates a
    // search field for the new page instead of filling the old one.
    m_contenuListe.clear();
    m_recherche.clear();
    remplacerCorps(page);

    suivreListe();
    // Each opening reloads the first page; what the holder held shows until then.
    QTimer::singleShot(0, this, [liste] { liste->actualiser(); });
}

void VentesListScreen::suivreListe()
{
    QPointer<VentesListScreen> moi(this);
    m_suiviListe = m_liste->flux().ecouter(
        [moi](const QList<AppVenteResume>& ventes) {
            if (!moi)
                return;
            moi->m_stockees = ventes;
            moi->m_erreurListe = nullptr;
            moi->afficherListe();
        },
        [moi](std::exception_ptr erreur) {
            if (!moi)
                return;
            // m_stockees is left alone, so sales already loaded stay on screen; the error text
            // appears only when there are none to show.
            moi->m_erreurListe = erreur;
            moi->afficherListe();
        });
    m_suiviEtatListe = m_liste->etat().flux().ecouter([moi](const EtatListePaginee& etat) {
        // Takes a load that is over and has no error as the sign of recovery. With a failure
        // recorded, a state still in progress is ignored, and the next one, finished without
        // error, starts the listening again.
        if (moi && moi->m_erreurListe && !etat.enCours && !etat.erreur)
            moi->suivreListe();
    });
}

void VentesListScreen::suivreFile(const QString& boutiqueId)
{
    // construire calls this at each build; the same shop keeps its current subscription.
    if (m_boutiqueFile == boutiqueId)
        return;
    m_boutiqueFile = boutiqueId;
    QPointer<VentesListScreen> moi(this);
    m_suiviFile =
        conteneur()
            .lire(appDatabaseProvider)
            ->operationsEnAttenteDao()
            .ecouterOperationsEnCoursDeType(boutiqueId, TypeOperationEnAttente::creationVente)
            .ecouter([moi](const QList<OperationsEnAttenteTableData>& lignes) {
                if (!moi)
                    return;
                // One time for the whole queue: its sales keep the queue's order among themselves.
                const QDateTime maintenant = moi->conteneur().lire(horlogeProvider)->maintenantDateTime();
                QList<AppVenteResume> ventes;
                for (const OperationsEnAttenteTableData& ligne : lignes) {
                    // The try sits inside the loop so that one bad row costs only itself, not the
                    // rest of the queue.
                    try {
                        const Valeur payload = depuisJsonTexte(ligne.payloadJson.toUtf8());
                        if (payload.estCarte())
                            ventes.append(AppVenteResume::depuisPayloadEnAttente(ligne.id, payload.carte(),
                                                                                 maintenant));
                    } catch (const std::exception&) {
                        // An unreadable row is shown by the pending-operations screen.
                    }
                }
                // Each notification carries the whole queue, so the list is replaced, not
                // extended: a row that has left the queue disappears here.
                moi->m_enAttente = std::move(ventes);
                moi->afficherListe();
            });
}

void VentesListScreen::afficherListe()
{
    if (!m_zoneListe)
        return;
    // No value means nothing has been loaded; an empty list means loaded without sales and goes on
    // to the merge below.
    if (!m_stockees) {
        if (m_erreurListe) {
            auto* erreur = texteCentreEcran(FirestoreRestLectureService::messageErreur(m_erreurListe),
                                            QStringLiteral("erreurVentes"), this);
            erreur->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(CouleursApp::erreur)));
            // The field is leaving the page, so a later draw has to create another one.
            m_recherche.clear();
            remplacerCorpsEcran(m_contenuListe, erreur, m_zoneListe);
        } else if (!m_contenuListe || m_contenuListe->objectName() != QLatin1String("chargementVentes")) {
            QWidget* chargement = pageChargement(this);
            chargement->setObjectName(QStringLiteral("chargementVentes"));
            m_recherche.clear();
            remplacerCorpsEcran(m_contenuListe, chargement, m_zoneListe);
        }
        return;
    }
    // Queued sales go in front and the sort is stable, so they precede stored ones of the same
    // date. Two queued sales at 10:05 and a stored one at 10:00 come out as first queued, second
    // queued, stored.
    QList<AppVenteResume> ventes = m_enAttente + *m_stockees;
    std::stable_sort(ventes.begin(), ventes.end(), [](const AppVenteResume& a, const AppVenteResume& b) {
        return dateDeTri(a) > dateDeTri(b);
    });
    // In the shared view no picked collaborator means no filter. In the restricted view the user's
    // id is applied here too, because the queue is read for the whole shop.
    const std::optional<QString> employe = m_tous ? m_collaborateur : std::optional<QString>(m_uid);
    if (employe)
        ventes.erase(std::remove_if(ventes.begin(), ventes.end(),
                                    [&employe](const AppVenteResume& v) { return v.employeId != employe; }),
                     ventes.end());
    if (ventes.isEmpty()) {
        m_recherche.clear();
        remplacerCorpsEcran(
            m_contenuListe,
            texteCentreEcran(QStringLiteral("Aucune vente."), QStringLiteral("aucuneVente"), this),
            m_zoneListe);
        return;
    }
    // The field is created once and then only given new elements, so an update does not replace it
    // while the user types.
    if (!m_recherche) {
        auto* recherche =
            new ListSearchField(QStringLiteral("Rechercher une vente (numéro, client, date)..."), this);
        recherche->setObjectName(QStringLiteral("rechercheVentes"));
        remplacerCorpsEcran(m_contenuListe, recherche, m_zoneListe);
        m_recherche = recherche;
    }
    m_recherche->definirElements<AppVenteResume>(
        ventes,
        [this](const AppVenteResume& v) {
            // A walk-in sale numbered 12 of 5 March 2024 gives "12 Client Divers 05/03/2024".
            QStringList parties{v.numeroAffiche(), texteClient(v), dateCourte(v.date)};
            return parties.join(QLatin1Char(' '));
        },
        [this](const QList<AppVenteResume>& retenues) -> QWidget* {
            QList<LigneListeVentes> lignes;
            for (const AppVenteResume& v : retenues)
                lignes.append({v, texteClient(v)});
            auto* modele = new ModeleListe<LigneListeVentes>(
                [](const LigneListeVentes& l) { return l.vente.id; },
                [](const LigneListeVentes& l, int role) {
                    return role == Qt::DisplayRole ? QVariant(l.vente.numeroAffiche()) : QVariant();
                });
            modele->remplacer(lignes);
            auto* liste = new VueListeCartes(nullptr, [this, modele](const QModelIndex& index,
                                                                     QWidget* parent) {
                const LigneListeVentes& l = modele->ligne(index.row());
                // Copied because the click comes later, when the reference into the model may no
                // longer be valid.
                const QString id = l.vente.id;
                return ligneVente(
                    l.vente, l.client,
                    [this, id] { conteneur().lire(appRouterProvider)->push(QStringLiteral("/vente/") + id); },
                    parent);
            });
            liste->setObjectName(QStringLiteral("listeVentes"));
            // The card builder holds the model by raw pointer; making the view its parent keeps it
            // alive as long as the view that uses it.
            modele->setParent(liste);
            liste->setModel(modele);
            return liste;
        });
}

void VentesListScreen::remplacerCorps(QWidget* corps)
{
    // Leaving the sales page destroys the layout m_zoneListe points to, so the pointer is emptied
    // first. Resetting m_cle makes the next choisirListe build a new page, and the list's
    // listeners stop. The queue's listener goes on, so m_enAttente is up to date when the page
    // returns.
    if (!corps || corps->objectName() != QLatin1String("pageVentes")) {
        m_zoneListe = nullptr;
        m_contenuListe.clear();
        m_recherche.clear();
        m_cle.reset();
        m_suiviListe.annuler();
        m_suiviEtatListe.annuler();
        delete m_actualiser.data();
    }
    remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
}
