/*
 * Shows one sale on a full screen, either read from the cloud or taken from a row of the local
 * queue of pending operations. Provider values first settle the rights, the shop and the currency
 * decimals; then exactly one source is followed and feeds the sale kept in the object. Each
 * emission stores its data and redraws the whole body from that state, so no widget is updated in
 * place. When a queued sale has been replayed, the screen switches itself from the queue row to
 * the cloud sale without being reopened. Credit notes and service records are subscribed to only
 * once the drawn sale calls for them. Actions run as detached coroutines, and their buttons give
 * way while one is running.
 */
#include "app/presentation/screens/ventes/vente_detail_screen.h"

#include <algorithm>
#include <any>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/providers/vente_repository_provider.h"
#include "app/core/repositories/agenda/prestation_repository.h"
#include "app/core/repositories/ventes/vente_champs.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/core/services/rest/erreur_commit_rest.h"
#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/core/services/rest/liste_rest_rafraichissable.h"
#include "app/core/services/rest/registre_listes_rest.h"
#include "app/core/sync/identifiants_rejeu.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/clients_dao.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/models/ventes/app_ligne_forfait_disponible.h"
#include "app/data/repositories/segment_chemin.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/entities/lecture_champs.h"
#include "app/domain/roles/droit_boutique.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/agenda/prestation_repository_provider.h"
#include "app/presentation/providers/money/config_tva_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/bandeaux_liste_rest.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/boutons_actualiser_liste.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/economie/calcul_totaux.h"
#include "platform/reference/table_droits_boutique.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/values/json_texte.h"

namespace
{

// Marks an id that points at a queue row instead of a stored sale: "attente-42" stands for row 42.
const QString prefixeAttente = QStringLiteral("attente-");
constexpr QRgb ambre = 0xFFD97706;

QLabel* texte(const QString& contenu,
              const QString& nom,
              QWidget* parent,
              const StyleTexte& style = AppTextStyles::texteCourant())
{
    auto* label = new QLabel(contenu, parent);
    label->setObjectName(nom);
    label->setWordWrap(true);
    appliquerStyleTexte(label, style);
    return label;
}

// The colour is also kept as a dynamic property, so it can be read back without parsing the style
// sheet. setStyleSheet replaces any sheet already on the label, which is why the weight has to be
// part of the same string.
QLabel*
texteColore(const QString& contenu, const QString& nom, QRgb couleur, QWidget* parent, bool gras = false)
{
    QLabel* label = texte(contenu, nom, parent);
    label->setProperty("couleur", CouleursApp::nomCss(couleur));
    label->setStyleSheet(
        QStringLiteral("color: %1;%2")
            .arg(CouleursApp::nomCss(couleur), gras ? QStringLiteral(" font-weight: 700;") : QString()));
    return label;
}

// A value that is not a number counts as 0, so callers can add, subtract and compare without
// testing each field first.
Nombre nombreDe(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estNombre() ? Nombre::depuisValeur(v) : Nombre(0);
}

// Uses two decimals whatever the currency, with a dot and no thousands separator, since
// QString::number ignores the locale: 1234.5 gives "1234.50".
QString deuxDecimales(Nombre n)
{
    return QString::number(n.versReel(), 'f', 2);
}

// Rounds instead of cutting off: 1999.6 gives "2000".
QString sansDecimales(Nombre n)
{
    return QString::number(n.versReel(), 'f', 0);
}

// A stored value as it is written: 7, 2.5.
QString commeStocke(const Valeur& v)
{
    return formeTexte(v, QStringLiteral("0"));
}

} // namespace

VenteDetailScreen::VenteDetailScreen(Conteneur& conteneur, QString venteId, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_venteId(std::move(venteId))
{
    setObjectName(QStringLiteral("venteDetailScreen"));
    AppTheme::fondEcran(*this);
    // An id that cannot be used as a path segment must not reach a repository call. The error is
    // caught here so that the screen still opens, and construire then shows a message instead of
    // starting any read.
    try {
        exigerSegmentChemin(m_venteId, QStringLiteral("venteId"));
    } catch (const Erreur&) {
        m_idValide = false;
    }
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto* barre = new BarreApplication(QStringLiteral("Détail de la vente"), this);
    // Kept so that suivreVente can add the refresh button later, once there is a list to refresh.
    // This relies on the bar's layout being a QHBoxLayout, because the cast gives null for any
    // other type.
    m_barre = qobject_cast<QHBoxLayout*>(barre->layout());
    colonne->addWidget(barre);
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    // Registered last, when m_zoneCorps and m_barre already exist, because construire needs both.
    m_partie = &partie([this](Lecteur& l) { construire(l); });
}

VenteDetailScreen::~VenteDetailScreen() = default;

// The answer can change during the life of the screen: suivreVenteRejouee replaces m_venteId, and
// from then on this returns false. Call it again at each redraw rather than keeping the result.
bool VenteDetailScreen::estProvisoire() const
{
    return m_venteId.startsWith(prefixeAttente);
}

// Parses what follows the prefix: "attente-42" gives 42, while "attente-abc" gives nothing. In
// that last case construire opens no subscription and the body stays on the loading page.
std::optional<qint64> VenteDetailScreen::idOperationLocale() const
{
    if (!estProvisoire())
        return std::nullopt;
    bool ok = false;
    const qint64 id = m_venteId.mid(prefixeAttente.size()).toLongLong(&ok);
    return ok ? std::optional<qint64>(id) : std::nullopt;
}

// Searches every loaded client, not just the active ones, so a sale made to a client who is no
// longer active still shows the name. Until chargerClients has finished, a sale with a client id
// reads "Client inconnu"; the redraw at its end corrects that.
QString VenteDetailScreen::nomClient(const std::optional<QString>& clientId) const
{
    if (!clientId)
        return QStringLiteral("Client Divers");
    for (const ClientsTableData& c : m_clients)
        if (c.id == *clientId)
            return c.estClientDivers ? QStringLiteral("Client Divers") : c.nom;
    return QStringLiteral("Client inconnu");
}

// Takes only the first emission of the client stream, so later changes to clients do not reach
// this screen. The shop id is passed by value because the coroutine outlives the caller's
// expression and needs its own copy.
QCoro::Task<> VenteDetailScreen::chargerClients(QString boutiqueId)
{
    QPointer<VenteDetailScreen> moi(this);
    const std::shared_ptr<AppDatabase> base = conteneur().lire(appDatabaseProvider);
    QCoro::Task<QList<ClientsTableData>> lecture = base->clientsDao().ecouterClients(boutiqueId).premier();
    QList<ClientsTableData> clients = co_await std::move(lecture);
    // The screen may have been closed while the read was suspended, so no member may be touched
    // before this test.
    if (!moi)
        co_return;
    m_clients = std::move(clients);
    // Two lists are kept: m_clients serves to find names, and this one holds only clients whose
    // status is "actif".
    m_clientsSelectionnables.clear();
    for (const ClientsTableData& c : m_clients)
        if (c.statut == QLatin1String("actif"))
            m_clientsSelectionnables.append(c);
    afficher();
}

// Gathers the provider values, turns them into members, then starts the right source and draws. It
// can run many times, so the steps that open something are each guarded by a flag.
void VenteDetailScreen::construire(Lecteur& l)
{
    // Comes before any watch: a bad id cannot become valid, so there is nothing to wait for.
    if (!m_idValide) {
        remplacerCorps(texteColore(QStringLiteral("Élément introuvable."), QStringLiteral("erreurVente"),
                                   CouleursApp::erreur, this));
        return;
    }
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    const EtatAsync<std::optional<UtilisateurCloud>> auth = l.watch(authStateProvider);
    // Folds two cases into one: no authentication value yet and nobody signed in both leave m_uid
    // empty.
    const std::optional<UtilisateurCloud> utilisateur = auth.valeur().value_or(std::nullopt);
    m_uid = utilisateur ? std::optional<QString>(utilisateur->uid) : std::nullopt;
    // Until the permissions arrive, an empty map is used and the rights then rest on the account
    // type alone.
    const Carte carte = permissions.aDonnee() ? *permissions.valeur() : Carte();
    const std::optional<AppTypeCompte> type =
        profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    const auto droit = [&](const char* action, const char* module) {
        return aLaPermission(QString::fromLatin1(action), QString::fromLatin1(module), carte, type);
    };
    // The values are assigned by position, so their order must follow the declaration of the
    // rights structure. Swapping two lines would still compile, as all are conditions, but would
    // show buttons to the wrong users.
    m_droits = {droit("creer_vente", "caisse"), droit("annuler_rembourser_vente", "caisse"),
                droit("confirmer_livraison", "stock"), droit("gerer_prestations", "services_rdv"),
                aLeDroitBoutique(QStringLiteral("clients/*"), AccesBoutique::Creation, {}, carte, type)};
    const std::optional<int> decimales = l.watch(decimalesDeviseBoutiqueProvider).valeur();
    // The decimals are needed before any amount can be worked out. Clearing m_boutique also makes
    // afficher return at once, so a sale arriving in the meantime cannot replace the loading page
    // with a half-configured body.
    if (!boutique || !decimales) {
        m_boutique.reset();
        remplacerCorps(pageChargement(this));
        return;
    }
    m_boutique = boutique;
    m_decimales = *decimales;
    // Set before the launch, so that later runs of construire do not start the read again.
    if (!m_clientsDemandes) {
        m_clientsDemandes = true;
        lancerDetache(chargerClients(*boutique), this);
    }
    // A pending sale needs only the local database, whereas a stored one needs a user id as part
    // of the registry key. Without a user the page stays on loading, and a later run with one
    // starts the read.
    if (estProvisoire()) {
        if (const std::optional<qint64> ligne = idOperationLocale())
            suivreFile(*ligne);
    } else if (m_uid) {
        suivreVente(*boutique, *m_uid);
    }
    afficher();
}

// Follows the stored sale through a refreshable list taken from the registry. The guard flag is
// shared with suivreFile, so only one of the two sources can write m_vente; suivreVenteRejouee has
// to clear it before coming here.
void VenteDetailScreen::suivreVente(const QString& boutiqueId, const QString& uid)
{
    if (m_venteSuivie)
        return;
    m_venteSuivie = true;
    // The loader captures copies of the ids and no pointer to the screen, because the list is
    // shared and its loads must not depend on this widget still existing.
    const QString venteId = m_venteId;
    m_detail = RegistreListesRest::obtenir<AppVenteResume>(
        uid, VenteRepository::cleDetailRest(boutiqueId, venteId),
        [boutiqueId, venteId]() -> QCoro::Task<ResultatChargement<AppVenteResume>> {
            QCoro::Task<std::optional<AppVenteResume>> lecture =
                VenteRepository::lireVenteRest(boutiqueId, venteId);
            const std::optional<AppVenteResume> vente = co_await std::move(lecture);
            // An absent sale is raised as a 404 error instead of being returned as an empty list,
            // because an empty list leaves m_vente unset and afficher would show the loading page.
            if (!vente)
                throw ErreurCommitRest(404, QStringLiteral("NOT_FOUND"), QStringLiteral("vente absente"),
                                       false);
            co_return ResultatChargement<AppVenteResume>{{*vente}, 1, false};
        });
    auto* actualiser = new BoutonActualiserListe(m_detail, {}, this);
    actualiser->setObjectName(QStringLiteral("actualiserVente"));
    m_barre->addWidget(actualiser);
    m_actualiser = actualiser;
    QPointer<VenteDetailScreen> moi(this);
    m_suiviVente = m_detail->flux().ecouter(
        [moi](const QList<AppVenteResume>& ventes) {
            if (!moi)
                return;
            // The list holds a single sale at most, so the first item is the whole result.
            moi->m_vente = ventes.isEmpty() ? std::nullopt : std::optional<AppVenteResume>(ventes.front());
            moi->m_venteRecue = true;
            moi->m_erreurVente = nullptr;
            moi->afficher();
        },
        [moi](std::exception_ptr erreur) {
            if (!moi)
                return;
            // m_vente is left as it was: afficher shows the error text only when there is no sale,
            // so a failed refresh keeps the last good data on screen.
            moi->m_erreurVente = erreur;
            moi->afficher();
        });
    const std::shared_ptr<ListeRestRafraichissable<AppVenteResume>> detail = m_detail;
    // Delayed until control returns to the event loop, so that the refresh does not start in the
    // middle of construire. The lambda owns a share of the list, and using the screen as context
    // drops the call if the screen is destroyed first.
    QTimer::singleShot(0, this, [detail] { detail->actualiser(); });
}

// Follows one row of the queue. While the row exists, its payload is shown as a sale; when it
// disappears after having been seen, the screen moves on to the stored sale.
void VenteDetailScreen::suivreFile(qint64 ligne)
{
    if (m_venteSuivie)
        return;
    m_venteSuivie = true;
    QPointer<VenteDetailScreen> moi(this);
    m_suiviVente =
        conteneur()
            .lire(appDatabaseProvider)
            ->operationsEnAttenteDao()
            .ecouterOperationParId(ligne)
            .ecouter([moi, ligne](const std::optional<OperationsEnAttenteTableData>& operation) {
                if (!moi)
                    return;
                // The id the sale will have once replayed can only be worked out from the row, so
                // it is noted at each emission, before the row goes. If the row was never seen,
                // there is no such id and the page stays on loading.
                if (operation) {
                    moi->m_idVenteRejouee =
                        VenteRepository::idVenteRejouee(IdentifiantsRejeu::idOperation(*operation));
                } else if (moi->m_idVenteRejouee) {
                    // Replayed: the row left the queue once the sale was stored.
                    QTimer::singleShot(0, moi, [moi] {
                        if (moi)
                            moi->suivreVenteRejouee();
                    });
                    return;
                }
                moi->m_vente.reset();
                moi->m_venteRecue = false;
                const Valeur payload =
                    operation ? depuisJsonTexte(operation->payloadJson.toUtf8()) : Valeur();
                // A row that is gone or a payload that is not a map leaves m_vente empty, as reset
                // just above, and the loading page is drawn.
                if (payload.estCarte()) {
                    moi->m_vente = AppVenteResume::depuisPayloadEnAttente(
                        ligne, payload.carte(), moi->conteneur().lire(horlogeProvider)->maintenantDateTime());
                    // Keeps the sale's id equal to the screen's own, with its prefix, so that code
                    // comparing or passing on v.id sees the same value as estProvisoire.
                    moi->m_vente->id = moi->m_venteId;
                    moi->m_venteRecue = true;
                }
                moi->afficher();
            });
}

// Changes the screen from queue mode to cloud mode. The order matters: the queue subscription is
// dropped first, the new id is copied before its holder is reset, and m_venteSuivie is cleared or
// suivreVente would return without doing anything. If the shop or user is not known at this
// moment, the next run of construire starts the read, since the id is no longer provisional.
void VenteDetailScreen::suivreVenteRejouee()
{
    m_suiviVente = Abonnement();
    m_venteId = *m_idVenteRejouee;
    m_idVenteRejouee.reset();
    m_venteSuivie = false;
    m_vente.reset();
    m_venteRecue = false;
    if (m_boutique && m_uid)
        suivreVente(*m_boutique, *m_uid);
    afficher();
}

void VenteDetailScreen::suivreAvoirs(const QString& boutiqueId)
{
    if (m_avoirsSuivis)
        return;
    // Set before subscribing because the callback calls afficher, which comes back to this method
    // as long as the sale is cancelled.
    m_avoirsSuivis = true;
    QPointer<VenteDetailScreen> moi(this);
    m_suiviAvoirs = conteneur()
                        .lire(venteRepositoryProvider)
                        ->ecouterAvoirsDeVente(boutiqueId, m_venteId)
                        .ecouter([moi](const QList<AppAvoir>& avoirs) {
                            if (!moi)
                                return;
                            moi->m_avoirs = avoirs;
                            moi->afficher();
                        });
}

// Listens to the services of the whole shop; carteLigne then picks the one that belongs to its
// line. Several service lines may call this in one drawing pass, and only the first call
// subscribes.
void VenteDetailScreen::suivrePrestations(const QString& boutiqueId)
{
    if (m_prestationsSuivies)
        return;
    m_prestationsSuivies = true;
    QPointer<VenteDetailScreen> moi(this);
    m_suiviPrestations = conteneur()
                             .lire(prestationRepositoryProvider)
                             ->ecouterPrestations(boutiqueId)
                             .ecouter([moi](const QList<AppPrestation>& prestations) {
                                 if (!moi)
                                     return;
                                 moi->m_prestations = prestations;
                                 moi->afficher();
                             });
}

// Builds a new body from the current members and swaps it in. The cases are tested in order: an
// error with no sale, no sale yet, then the sale itself.
void VenteDetailScreen::afficher()
{
    if (!m_boutique || !m_zoneCorps)
        return;
    QWidget* contenu = nullptr;
    if (!m_vente && m_erreurVente) {
        auto* erreur = texteColore(FirestoreRestLectureService::messageErreur(m_erreurVente),
                                   QStringLiteral("erreurVente"), CouleursApp::erreur, this);
        erreur->setAlignment(Qt::AlignCenter);
        contenu = erreur;
    } else if (!m_vente) {
        contenu = pageChargement(this);
    } else {
        // Credit notes are asked for only when the sale is cancelled, the one status for which
        // blocsVente offers a link to them.
        if (m_vente->statut == QLatin1String("annulee"))
            suivreAvoirs(*m_boutique);
        contenu = blocsVente(*m_vente);
    }
    // m_detail exists only for a stored sale, so a pending one is drawn without the list banner.
    // The content is moved under the new page, which then owns it and is destroyed with it.
    if (m_detail) {
        auto* page = new QWidget(this);
        auto* colonne = new QVBoxLayout(page);
        colonne->setContentsMargins(0, 0, 0, 0);
        colonne->addWidget(new BandeauListeRest(m_detail->etat().flux(), page));
        contenu->setParent(page);
        colonne->addWidget(contenu, 1);
        contenu = page;
    }
    remplacerCorps(contenu);
}

QWidget* VenteDetailScreen::blocsVente(const AppVenteResume& v)
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("blocsVente"));
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->setSpacing(6);
    colonne->addWidget(texte(v.numFacture, QStringLiteral("titreVente"), page, AppTextStyles::titre()));
    colonne->addWidget(texte(nomClient(v.clientId), QStringLiteral("clientVente"), page));

    QStringList totaux;
    if (v.avecTva) {
        // Without a stored net base, the total including tax is shown in its place.
        totaux << QStringLiteral("Total HT : ") + deuxDecimales(v.baseHt.value_or(v.totalTtc));
        QList<Carte> taux;
        for (const Carte& g : v.tvaParTaux)
            if (nombreDe(g, QStringLiteral("taux")) != Nombre(0))
                taux.append(g);
        // Groups with a zero rate have been left out. With rates 0 and 20, one group remains and a
        // single line shows the sale's overall tax; with 0, 5.5 and 20, two remain and each gets
        // its own line, "TVA 5,5 %" and "TVA 20 %".
        if (taux.size() < 2) {
            totaux << QStringLiteral("TVA : ") + deuxDecimales(v.montantTva);
        } else {
            for (const Carte& g : taux)
                totaux << QStringLiteral("TVA %1 % : %2")
                              .arg(commeStocke(g.valeur(QStringLiteral("taux")))
                                       .replace(QLatin1Char('.'), QLatin1Char(',')),
                                   deuxDecimales(nombreDe(g, QStringLiteral("montant_tva"))));
        }
        totaux << QStringLiteral("Total à payer TTC : ") + deuxDecimales(v.totalTtc);
    } else {
        totaux << QStringLiteral("Total : ") + deuxDecimales(v.totalTtc);
    }
    totaux << QStringLiteral("Payé : ") +
                  deuxDecimales(vente_champs::reglementVente(v, m_decimales).rembourse.versNombre());
    for (const QString& ligne : totaux)
        colonne->addWidget(texte(ligne, QStringLiteral("ligneTotal"), page));

    colonne->addWidget(texteColore(
        v.statut, QStringLiteral("statutVente"),
        v.statut == QLatin1String("annulee") ? CouleursApp::erreur : CouleursApp::succes, page, true));
    colonne->addWidget(
        texte(QStringLiteral("Livraison : ") + v.statutLivraison, QStringLiteral("livraisonVente"), page));

    if (v.statut == QLatin1String("conflit_stock")) {
        auto* boite = new QFrame(page);
        boite->setObjectName(QStringLiteral("conflitVente"));
        // The selector names the frame because QLabel derives from QFrame: a plain QFrame rule
        // would draw the border around each label inside as well.
        boite->setStyleSheet(
            QStringLiteral("QFrame#conflitVente { border: 1px solid %1; border-radius: 8px; }")
                .arg(CouleursApp::nomCss(CouleursApp::erreur)));
        auto* contenu = new QVBoxLayout(boite);
        const bool avoir = v.motifConflit == QStringLiteral("avoir");
        contenu->addWidget(
            texteColore(QStringLiteral("⚠ ") + (avoir ? QStringLiteral("Solde d'avoir insuffisant")
                                                      : QStringLiteral("Stock insuffisant")),
                        QStringLiteral("titreConflit"), CouleursApp::erreur, boite, true));
        if (v.motifConflit == QStringLiteral("stock")) {
            // The three values are given to a single arg call, which substitutes them in one pass,
            // so an article name containing "%2" is printed as it is.
            for (const Carte& c : v.lignesEnConflit)
                contenu->addWidget(
                    texte(QStringLiteral("%1 — demandé : %2, disponible : %3")
                              .arg(formeTexte(c.valeur(QStringLiteral("nom_article"))),
                                   commeStocke(c.valeur(QStringLiteral("quantite_demandee"))),
                                   commeStocke(c.valeur(QStringLiteral("quantite_disponible")))),
                          QStringLiteral("ligneConflit"), boite));
        } else {
            contenu->addWidget(
                texte(QStringLiteral("Le paiement en avoir dépasse le solde disponible du client — action "
                                     "manuelle requise (non couverte par cet écran)."),
                      QStringLiteral("ligneConflit"), boite));
        }
        colonne->addWidget(boite);
    }

    // Notes made only of spaces open no box. Trimming serves this test alone; the text is shown as
    // it was entered.
    if (v.notes && !v.notes->trimmed().isEmpty()) {
        auto* boite = new QFrame(page);
        boite->setObjectName(QStringLiteral("notesVente"));
        auto* contenu = new QVBoxLayout(boite);
        auto* titre = new QHBoxLayout;
        titre->addWidget(
            texte(QStringLiteral("Notes"), QStringLiteral("titreNotes"), boite, AppTextStyles::sousTitre()));
        if (!v.afficherNotesFacture) {
            QLabel* cachees = texte(QStringLiteral("(non affichées sur la facture)"),
                                    QStringLiteral("notesCachees"), boite);
            cachees->setStyleSheet(QStringLiteral("font-style: italic;"));
            titre->addWidget(cachees);
        }
        titre->addStretch(1);
        contenu->addLayout(titre);
        contenu->addWidget(texte(*v.notes, QStringLiteral("texteNotes"), boite));
        colonne->addWidget(boite);
    }

    colonne->addWidget(
        texte(QStringLiteral("Articles"), QStringLiteral("titreArticles"), page, AppTextStyles::sousTitre()));
    auto* defilement = new QScrollArea(page);
    defilement->setObjectName(QStringLiteral("lignesVente"));
    // The inner widget follows the width of the area. As the area also takes the column's spare
    // height, only the articles scroll while totals and buttons stay in view.
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* lignes = new QWidget(defilement);
    auto* colonneLignes = new QVBoxLayout(lignes);
    colonneLignes->setContentsMargins(0, 0, 0, 0);
    // The rank is passed along with the sale because it identifies the line elsewhere:
    // reservations carry it as ligneIndex and services refer to it as ligneVenteId.
    for (int rang = 0; rang < v.lignes.size(); ++rang)
        colonneLignes->addWidget(carteLigne(v, rang));
    colonneLignes->addStretch(1);
    defilement->setWidget(lignes);
    colonne->addWidget(defilement, 1);

    if (m_erreurAction)
        colonne->addWidget(
            texteColore(*m_erreurAction, QStringLiteral("erreurAction"), CouleursApp::erreur, page));
    // m_avoirs stays empty until the first emission, so there is no button while loading nor when
    // the list has no credit note. Only the first one is linked.
    if (v.statut == QLatin1String("annulee") && m_avoirs && !m_avoirs->isEmpty()) {
        const AppAvoir avoir = m_avoirs->front();
        auto* bouton = new SecondaryButton(
            QStringLiteral("Voir l'avoir (%1)").arg(sansDecimales(avoir.montantEnc)),
            [this, id = avoir.id] {
                conteneur().lire(appRouterProvider)->push(QStringLiteral("/avoirs/") + id);
            },
            page);
        bouton->setObjectName(QStringLiteral("boutonVoirAvoir"));
        colonne->addWidget(bouton);
    }
    if (estProvisoire())
        colonne->addWidget(
            texteColore(QStringLiteral("⟳ Vente en attente de synchronisation — le numéro définitif sera "
                                       "attribué une fois la connexion rétablie."),
                        QStringLiteral("bandeauAttente"), ambre, page));
    ajouterDocuments(v, colonne, page);
    ajouterActions(v, colonne, page);
    return page;
}

// Builds the card of one line, with its rental, session and service buttons. It needs a valid rank
// and a known shop; afficher ensures the second by returning early without one.
QWidget* VenteDetailScreen::carteLigne(const AppVenteResume& v, int rang)
{
    const Carte& ligne = v.lignes.at(rang);
    // Created without a parent; the layout of blocsVente adopts it when the card is added.
    auto* carte = new QFrame;
    carte->setObjectName(QStringLiteral("carteLigneVente"));
    carte->setStyleSheet(QStringLiteral("QFrame#carteLigneVente { background: %1; border-radius: 10px; }")
                             .arg(CouleursApp::nomCss(CouleursApp::surface)));
    auto* colonne = new QVBoxLayout(carte);
    auto* rangee = new QHBoxLayout;
    auto* gauche = new QVBoxLayout;
    gauche->addWidget(
        texte(formeTexte(ligne.valeur(QStringLiteral("nom_article"))), QStringLiteral("nomLigne"), carte));
    const Nombre prix = nombreDe(ligne, QStringLiteral("prix_unitaire"));
    const Nombre qte = nombreDe(ligne, QStringLiteral("qte"));
    const Nombre remise = nombreDe(ligne, QStringLiteral("remise_ligne"));
    QString detail =
        commeStocke(ligne.valeur(QStringLiteral("qte"))) + QStringLiteral(" × ") + sansDecimales(prix);
    // The discount is tested as an amount in the currency's minor units, using m_decimales, so one
    // that comes to nothing there is not printed. A quantity of 2.5 at 1500 less 200 reads "2.5 ×
    // 1500 − 200".
    if (MontantMineur(remise, m_decimales).estPositif())
        detail += QStringLiteral(" − ") + sansDecimales(remise);
    gauche->addWidget(texte(detail, QStringLiteral("detailLigne"), carte, AppTextStyles::texteLeger()));
    const Valeur location = ligne.valeur(QStringLiteral("statut_location"));
    // An absent status means the line is not a rental and shows no label; any value other than
    // "en_cours" is presented as a finished rental.
    const bool enCours = location == Valeur(QStringLiteral("en_cours"));
    if (!location.estNul())
        gauche->addWidget(
            texteColore(enCours ? QStringLiteral("Location en cours") : QStringLiteral("Location terminée"),
                        QStringLiteral("locationLigne"), enCours ? ambre : CouleursApp::succes, carte, true));
    rangee->addLayout(gauche, 1);
    QLabel* sousTotal =
        texte(deuxDecimales(sousTotalLigne(prix, qte, remise)), QStringLiteral("sousTotalLigne"), carte);
    sousTotal->setStyleSheet(QStringLiteral("font-weight: 700;"));
    rangee->addWidget(sousTotal, 0, Qt::AlignTop);
    colonne->addLayout(rangee);

    if (enCours && m_droits.confirmerLivraison && !m_occupe) {
        const QString articleId = formeTexte(ligne.valeur(QStringLiteral("article_id")));
        auto* bouton = new SecondaryButton(
            QStringLiteral("Terminer la location"),
            [this, v, articleId] { lancerDetache(terminerLocation(v, articleId), this); }, carte);
        bouton->setObjectName(QStringLiteral("boutonTerminerLocation"));
        colonne->addWidget(bouton);
    }
    // The presence of the key, not its value, marks a session package. With 3 used out of 10 the
    // label reads "3/10 séances utilisées".
    if (ligne.contient(QStringLiteral("nombre_seances")))
        colonne->addWidget(texte(QStringLiteral("%1/%2 séances utilisées")
                                     .arg(commeStocke(ligne.valeur(QStringLiteral("quantite_consommee"))),
                                          commeStocke(ligne.valeur(QStringLiteral("nombre_seances")))),
                                 QStringLiteral("seancesLigne"), carte, AppTextStyles::sousTitre()));
    // Also false while an action is running, which hides the buttons that depend on it until the
    // next idle redraw.
    const bool validee = v.statut == QLatin1String("validee") && !m_occupe;
    // Adds a button that opens a route. The path and the extra data are copied into the click
    // handler, because it runs long after this call has returned.
    const auto ouvrir = [this, carte, colonne](const QString& libelle, const QString& nom,
                                               const QString& chemin, std::any extra = {}) {
        auto* bouton = new SecondaryButton(
            libelle, [this, chemin, extra] { conteneur().lire(appRouterProvider)->push(chemin, extra); },
            carte);
        bouton->setObjectName(nom);
        colonne->addWidget(bouton);
    };
    if (ligne.contient(QStringLiteral("nombre_seances")) && validee) {
        AppLigneForfaitDisponible forfait;
        forfait.venteId = v.id;
        forfait.ligneIndex = rang;
        forfait.nomArticle = formeTexte(ligne.valeur(QStringLiteral("nom_article")));
        forfait.articleId = formeTexte(ligne.valeur(QStringLiteral("article_id")));
        forfait.clientId = v.clientId;
        // A consumed quantity that is not a number counts as 0, so an unused package of 10 has 10
        // sessions left, and one with 3 used has 7.
        forfait.nombreSeances = nombreDe(ligne, QStringLiteral("nombre_seances"));
        forfait.seancesRestantes =
            forfait.nombreSeances - nombreDe(ligne, QStringLiteral("quantite_consommee"));
        ouvrir(QStringLiteral("Réserver une séance"), QStringLiteral("boutonReserverSeance"),
               QStringLiteral("/rdv/nouveau"), forfait);
    }
    if (ligne.valeur(QStringLiteral("type")) == Valeur(QStringLiteral("service")) && validee) {
        suivrePrestations(*m_boutique);
        // A local copy keeps the iterator found below valid until the end of the method, even if
        // m_prestations is replaced.
        const QList<AppPrestation> prestations = m_prestations.value_or(QList<AppPrestation>());
        // Both the sale and the rank must match, so two service lines of the same sale each find
        // their own record.
        const auto prestation =
            std::find_if(prestations.begin(), prestations.end(), [&v, rang](const AppPrestation& p) {
                return p.venteId == v.id && p.ligneVenteId == rang;
            });
        const bool avecPrestation = prestation != prestations.end();
        if (avecPrestation && prestation->statut == QLatin1String("terminee"))
            ouvrir(QStringLiteral("Voir l'analyse"), QStringLiteral("boutonVoirAnalyse"),
                   QStringLiteral("/prestations/") + prestation->id + QStringLiteral("/analyse"));
        else if (avecPrestation)
            ouvrir(QStringLiteral("Voir la prestation"), QStringLiteral("boutonVoirPrestation"),
                   QStringLiteral("/prestations/") + prestation->id);
        // Requires the list to have been received: before that, it merely looks empty, and the
        // button would offer to start a service that may already exist.
        if (m_prestations && !avecPrestation && m_droits.gererPrestations) {
            auto* bouton = new SecondaryButton(
                QStringLiteral("Lancer une prestation"),
                [this, v, rang] { lancerDetache(lancerPrestation(v, rang), this); }, carte);
            bouton->setObjectName(QStringLiteral("boutonLancerPrestation"));
            colonne->addWidget(bouton);
        }
    }
    return carte;
}

void VenteDetailScreen::ajouterActions(const AppVenteResume& v, QVBoxLayout* colonne, QWidget* parent)
{
    // While an action runs, each button that would be shown becomes a progress indicator with a
    // derived name, such as "boutonAjusterEnCours". This prevents a second launch from this
    // screen.
    const auto action = [&](const QString& libelle, const QString& nom, std::function<void()> lancer) {
        if (m_occupe) {
            colonne->addWidget(indicateurProgression(parent, nom + QStringLiteral("EnCours")), 0,
                               Qt::AlignHCenter);
            return;
        }
        auto* bouton = new PrimaryButton(libelle, std::move(lancer), parent);
        bouton->setObjectName(nom);
        colonne->addWidget(bouton);
    };
    // Separates the two ways of cancelling: a sale in conflict goes through annulerConflitStock
    // and any other through annuler, so both buttons can never appear together.
    const bool conflit = v.statut == QLatin1String("conflit_stock");
    if (conflit && v.motifConflit == QStringLiteral("stock") && m_droits.creerVente)
        action(QStringLiteral("Ajuster et revalider"), QStringLiteral("boutonAjuster"),
               [this, v] { lancerDetache(ajusterEtRevalider(v), this); });
    if (conflit && m_droits.annuler)
        action(QStringLiteral("Annuler cette vente"), QStringLiteral("boutonAnnulerConflit"),
               [this, v] { lancerDetache(annulerConflitStock(v), this); });
    // Needs a stored, validated sale that is still reserved and paid; a pending one has no stored
    // document to confirm yet.
    if (!estProvisoire() && v.statut == QLatin1String("validee") &&
        v.statutLivraison == QLatin1String("reserve_paye") && m_droits.confirmerLivraison)
        action(QStringLiteral("Confirmer la livraison"), QStringLiteral("boutonConfirmerLivraison"),
               [this, v] { lancerDetache(confirmerLivraison(v), this); });
    if (!estProvisoire() && v.statut != QLatin1String("annulee") && !conflit && m_droits.annuler)
        action(QStringLiteral("Annuler cette vente"), QStringLiteral("boutonAnnulerVente"),
               [this, v] { lancerDetache(annuler(v), this); });
}

// Both construire and afficher change the body through here, so the current widget and its layout
// are always handed on together.
void VenteDetailScreen::remplacerCorps(QWidget* corps)
{
    remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
}
