/*
 * Shows a shop's purchase orders by joining three asynchronous sources: the stored orders, the
 * orders queued on the device and the suppliers that give them names. Each source writes its
 * member and then asks for a queued rebuild; construire alone decides from those members which
 * body is visible. It also opens the sources, through ouvrir, when the active shop differs from
 * the one already open. Permissions and the author choice are applied on each rebuild, so changing
 * the filter needs no new read.
 */
#include "app/presentation/screens/achats/bons_commande_list_screen.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/bon_commande_repository_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/achats/bon_commande_repository.h"
#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/core/services/rest/nom_type_erreur.h"
#include "app/core/services/rest/registre_listes_rest.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/bouton_ajout_flottant.h"
#include "app/presentation/widgets/champs/list_search_field.h"
#include "app/presentation/widgets/champs/selecteur_employe.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/bandeaux_liste_rest.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/boutons_actualiser_liste.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"
#include "platform/state/observation.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge_provider.h"
#include "platform/values/json_texte.h"

namespace
{
const QString module = QStringLiteral("achats_fournisseurs");
} // namespace

// Statuses are matched by exact text, and the values are opaque ARGB colours. The same colour
// serves the icon and the chip of a card.
QRgb BonsCommandeListScreen::couleurStatut(const QString& statut)
{
    if (statut == QLatin1String("confirme"))
        return 0xFF1E3A8A;
    if (statut == QLatin1String("en_cours_reception"))
        return 0xFFF2B705;
    if (statut == QLatin1String("receptionne_totalement"))
        return 0xFF16A34A;
    if (statut == QLatin1String("annule"))
        return 0xFFDC2626;
    // An unlisted status still gets a readable, near-black colour instead of failing.
    return 0xFF111827;
}

// Builds the fixed frame once: title bar, banner row, supplier error, author picker, body area and
// add button. Parts that depend on permissions start hidden, so nothing shows before construire
// has decided. The observed part is registered last, because construire uses these widgets and
// layouts.
BonsCommandeListScreen::BonsCommandeListScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("bonsCommandeListScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto* barre = new BarreApplication(QStringLiteral("Bons de commande"), this);
    // The bar's row is kept so that ouvrir can append the refresh button. The cast gives null if
    // that layout is not a QHBoxLayout, and ouvrir uses m_barre without a check.
    m_barre = qobject_cast<QHBoxLayout*>(barre->layout());
    colonne->addWidget(barre);
    m_entete = new QWidget(this);
    auto* ligneEntete = new QHBoxLayout(m_entete);
    ligneEntete->setContentsMargins(16, 0, 16, 0);
    m_zoneBandeau = new QVBoxLayout;
    ligneEntete->addLayout(m_zoneBandeau, 1);
    colonne->addWidget(m_entete);
    m_texteErreurFournisseurs = new QLabel(this);
    m_texteErreurFournisseurs->setObjectName(QStringLiteral("erreurFournisseurs"));
    m_texteErreurFournisseurs->setStyleSheet(
        QStringLiteral("color: %1; padding: 0 16px;").arg(CouleursApp::nomCss(CouleursApp::erreur)));
    m_texteErreurFournisseurs->hide();
    colonne->addWidget(m_texteErreurFournisseurs);
    // Choosing an author only stores the uid and rebuilds, since construire does the filtering
    // over orders already in memory. No uid means every author.
    m_selecteur = new SelecteurEmploye(
        conteneur, std::nullopt,
        [this](const std::optional<QString>& uid) {
            m_collaborateur = uid;
            m_partie->reconstruire();
        },
        this);
    m_selecteur->hide();
    colonne->addWidget(m_selecteur);
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);

    m_ajouter = boutonAjoutFlottant(QStringLiteral("boutonAjouterBonCommande"),
                                    QStringLiteral("Nouveau bon de commande"), this);
    m_ajouter->hide();
    connect(m_ajouter, &QPushButton::clicked, this, [this] {
        this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/bons-commande/nouveau"));
    });
    auto* ligneAjout = new QHBoxLayout;
    ligneAjout->setContentsMargins(16, 8, 16, 16);
    ligneAjout->addStretch(1);
    ligneAjout->addWidget(m_ajouter);
    colonne->addLayout(ligneAjout);

    m_partie = &partie([this](Lecteur& l) { construire(l); });
}

BonsCommandeListScreen::~BonsCommandeListScreen() = default;

// The REST list of the user (or the live stream), the queued orders and the suppliers, once per shop.
void BonsCommandeListScreen::ouvrir(const QString& boutiqueId)
{
    // Recorded before anything else, so the rebuilds that the streams below trigger find the shop
    // already open and do not call ouvrir again.
    m_boutiqueOuverte = boutiqueId;
    // No value means that no list has arrived yet, which is different from an empty list that has.
    // Resetting it keeps the previous shop's orders from showing under the new one.
    m_stockes.reset();
    m_erreurListe = nullptr;
    const auto rafraichir = [this] { reconstruirePlusTard(); };
    const auto surListe = [this, rafraichir](const QList<AppBonCommande>& liste) {
        m_stockes = liste;
        m_erreurListe = nullptr;
        rafraichir();
    };
    // The error is stored beside the orders without erasing them. If a list came first and a later
    // refresh fails, construire still shows the list; the error page appears only when there is
    // nothing to show.
    const auto surErreur = [this, rafraichir](std::exception_ptr e) {
        m_erreurListe = e;
        rafraichir();
    };
    const std::shared_ptr<BonCommandeRepository> depot = conteneur().lire(bonCommandeRepositoryProvider);
    const std::optional<UtilisateurCloud> utilisateur =
        conteneur().lire(firebaseAuthProvider)->utilisateurActuel();
    // Both members are QPointer, so deletion leaves them null. On the first opening they are null
    // already and the delete does nothing; in the branch without a user they stay null, which
    // construire tests before showing or hiding the button.
    delete m_bandeau;
    delete m_boutonActualiser;
    if (utilisateur) {
        // The list is looked up by user and by shop key. Its reader captures the repository and
        // the shop id by value, so it does not depend on this screen staying alive.
        m_liste = RegistreListesRest::obtenir<AppBonCommande>(
            utilisateur->uid, BonCommandeRepository::cleListeRest(boutiqueId),
            [depot, boutiqueId] { return depot->lireBonsCommandeRest(boutiqueId); });
        m_abonnementListe = m_liste->flux().ecouter(surListe, surErreur);
        m_bandeau = new BandeauListeRest(m_liste->etat().flux(), m_entete);
        m_zoneBandeau->addWidget(m_bandeau);
        m_boutonActualiser = new BoutonActualiserListe(
            m_liste, [this, boutiqueId] { lancerDetache(actualiser(boutiqueId), this); }, this);
        m_boutonActualiser->setObjectName(QStringLiteral("boutonActualiser"));
        m_barre->addWidget(m_boutonActualiser);
        // Subscribed first and refreshed afterwards, so the outcome of this refresh reaches the
        // handlers above.
        lancerDetache(m_liste->actualiser(), this);
    } else {
        // With no signed-in user there is no REST list; the null m_liste also makes construire
        // hide the banner row and makes actualiser reload the suppliers only.
        m_liste.reset();
        m_abonnementListe = depot->ecouterBonsCommande(boutiqueId).ecouter(surListe, surErreur);
    }
    std::shared_ptr<AppDatabase> database = conteneur().lire(appDatabaseProvider);
    // The queue is followed in both cases, as it comes from the local database and not from the
    // list chosen above. Each delivery replaces the whole set of pending rows.
    m_abonnementFile = database->operationsEnAttenteDao()
                           .ecouterOperationsEnCoursDeType(boutiqueId, TypeOperationEnAttente::creationBc)
                           .ecouter([this, rafraichir](const QList<OperationsEnAttenteTableData>& lignes) {
                               m_enAttente = lignes;
                               rafraichir();
                           });
    lancerDetache(chargerFournisseurs(boutiqueId), this);
}

// Refreshes orders and suppliers together. The supplier task is created before the list is
// awaited, and a QCoro task starts running at once, so the two reads overlap instead of following
// each other.
QCoro::Task<> BonsCommandeListScreen::actualiser(QString boutiqueId)
{
    QPointer<BonsCommandeListScreen> moi(this);
    // A local shared pointer keeps this list alive across the wait, even if ouvrir replaces
    // m_liste in the meantime.
    std::shared_ptr<ListeRestRafraichissable<AppBonCommande>> liste = m_liste;
    QCoro::Task<> fournisseurs = chargerFournisseurs(boutiqueId);
    if (liste)
        co_await liste->actualiser();
    co_await std::move(fournisseurs);
}

// Reads the shop's suppliers and always ends in a rebuild while the screen lives. Results and
// errors are collected in locals during the wait, and members are written only after the check
// that the screen still exists.
QCoro::Task<> BonsCommandeListScreen::chargerFournisseurs(QString boutiqueId)
{
    QPointer<BonsCommandeListScreen> moi(this);
    std::optional<QList<AppFournisseur>> lus;
    std::optional<QString> erreur;
    try {
        QCoro::Task<ResultatListeRest> lecture = FirestoreRestLectureService::lireCollection(
            QStringLiteral("fournisseurs"), QStringLiteral("boutiques/") + boutiqueId);
        const ResultatListeRest resultat = co_await std::move(lecture);
        QList<AppFournisseur> fournisseurs;
        for (const DocumentRestListe& d : resultat.documents)
            fournisseurs.append(AppFournisseur::depuisFirestore(d.id, d.champs));
        // Set only once every document has been decoded, so a failure halfway never leaves a
        // partial supplier list.
        lus = fournisseurs;
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Fournisseurs : lecture REST en échec (") +
                                  nomTypeErreur(std::current_exception()) + QLatin1Char(')');
        erreur = QStringLiteral("Fournisseurs : ") +
                 FirestoreRestLectureService::messageErreur(std::current_exception());
    }
    // The screen may have been destroyed during the read; from here on members are used, so this
    // check must stay before them.
    if (!moi)
        co_return;
    // After a failure the suppliers read earlier are kept and only the message changes. A success
    // stores an empty error, which clears the previous message.
    if (lus)
        m_fournisseurs = *lus;
    m_erreurFournisseurs = erreur;
    // Cleared on failure too, otherwise construire would stay on the loading page. It is not
    // raised again, so later refreshes leave the visible list in place.
    m_chargementFournisseurs = false;
    reconstruirePlusTard();
}

// After the current event: a stream may deliver while the screen is being built.
void BonsCommandeListScreen::reconstruirePlusTard()
{
    // The screen is the context object, so a queued call is dropped if the screen is destroyed
    // first. The test on m_partie covers the time before the constructor has stored the part.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_partie)
                m_partie->reconstruire();
        },
        Qt::QueuedConnection);
}

// Goes through the possible bodies in order: loading, restricted access, list error, no orders,
// then search field with cards. Each early case returns after setting its own body, so the later
// steps can rely on a shop, permissions and loaded orders.
void BonsCommandeListScreen::construire(Lecteur& l)
{
    // The three providers are watched before any return, so each pass depends on the same ones
    // whichever body it ends with.
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    // Runs only when the shop changes. Rebuilds for a filter, a delivery or a permission change
    // keep the current subscriptions.
    if (boutique && boutique != m_boutiqueOuverte)
        ouvrir(*boutique);
    const auto cacher = [this] {
        m_ajouter->hide();
        m_entete->hide();
        if (m_boutonActualiser)
            m_boutonActualiser->hide();
        m_selecteur->hide();
        m_texteErreurFournisseurs->hide();
    };
    // This test must come before permis is used, because permis dereferences the permissions
    // value. Waiting for the suppliers as well avoids cards that first say "Fournisseur inconnu"
    // and then change.
    if (!boutique || !permissions.aDonnee() || m_chargementFournisseurs) {
        cacher();
        remplacerCorps(pageChargement(this));
        return;
    }
    const std::optional<AppTypeCompte> type =
        profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    // Captures by reference and is used only within this pass. Without a profile the account type
    // is passed as none.
    const auto permis = [&](const QString& action) {
        return aLaPermission(action, module, *permissions.valeur(), type);
    };
    if (!permis(QStringLiteral("voir_fournisseurs"))) {
        cacher();
        remplacerCorps(
            texteCentreEcran(QStringLiteral("— Accès restreint —"), QStringLiteral("accesRestreint"), this));
        return;
    }
    m_ajouter->setVisible(permis(QStringLiteral("creer_bc_fournisseur")));
    // The banner row has content only when a REST list exists; with the live stream it would be an
    // empty strip.
    m_entete->setVisible(m_liste != nullptr);
    if (m_boutonActualiser)
        m_boutonActualiser->show();
    m_texteErreurFournisseurs->setText(m_erreurFournisseurs.value_or(QString()));
    m_texteErreurFournisseurs->setVisible(m_erreurFournisseurs.has_value());
    // The owner sees all authors without holding the named permission; any other account needs it.
    // The result drives both the picker's visibility and the filter below.
    const bool tousLesAuteurs =
        type == AppTypeCompte::proprietaire || permis(QStringLiteral("voir_bc_tous_employes"));
    m_selecteur->setVisible(tousLesAuteurs);

    // No list yet: an error already received is shown, otherwise the wait goes on. Orders still in
    // the queue are not shown until the stored list has arrived.
    if (!m_stockes) {
        if (m_erreurListe) {
            QLabel* erreur = texteCentreEcran(FirestoreRestLectureService::messageErreur(m_erreurListe),
                                              QStringLiteral("erreurListe"), this);
            erreur->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(CouleursApp::erreur)));
            remplacerCorps(erreur);
        } else {
            remplacerCorps(pageChargement(this));
        }
        return;
    }
    const Horloge& horloge = *conteneur().lire(horlogeProvider);
    QList<AppBonCommande> commandes;
    for (const OperationsEnAttenteTableData& ligne : m_enAttente) {
        // Each queued row is decoded in its own try, so one unreadable payload is logged and
        // skipped while the others still appear.
        try {
            commandes.append(AppBonCommande::depuisPayloadEnAttente(
                ligne.id, depuisJsonTexte(ligne.payloadJson.toUtf8()).carte(), horloge));
        } catch (const std::exception& e) {
            qInfo().noquote() << QStringLiteral("Bon de commande en attente illisible : ") +
                                     QString::fromUtf8(e.what());
        }
    }
    // Stored orders go after the queued ones, and the filter below keeps that order, so
    // provisional orders stay on top.
    commandes += *m_stockes;
    const QString uid = profil ? profil->uid : QString();
    QList<AppBonCommande> retenus;
    for (const AppBonCommande& bc : commandes) {
        // With access to all authors, no choice keeps every order and a chosen "u1" keeps only
        // those of u1. Without that access the user's own uid is imposed, whatever m_collaborateur
        // still holds.
        const std::optional<QString> auteur = tousLesAuteurs ? m_collaborateur : std::optional<QString>(uid);
        if (!auteur || bc.auteurId == auteur)
            retenus.append(bc);
    }
    if (retenus.isEmpty()) {
        remplacerCorps(texteCentreEcran(QStringLiteral("Aucun bon de commande."),
                                        QStringLiteral("aucunBonCommande"), this));
        return;
    }
    // The search field is created once and reused by later rebuilds, which only give it new
    // elements. It is stored after remplacerCorps, since that method forgets the stored field when
    // it is given a different body.
    if (!m_recherche) {
        auto* recherche = new ListSearchField(QStringLiteral("Rechercher un bon de commande..."), this);
        recherche->setObjectName(QStringLiteral("rechercheBonsCommande"));
        remplacerCorps(recherche);
        m_recherche = recherche;
    }
    // A copy goes into the search function, which the field can call after m_fournisseurs has been
    // replaced. A new supplier list reaches it through the next rebuild.
    const QList<AppFournisseur> fournisseurs = m_fournisseurs;
    const auto nomFournisseur = [fournisseurs](const QString& id) {
        for (const AppFournisseur& f : fournisseurs)
            if (f.id == id && !id.isEmpty())
                return f.raisonSociale;
        return QStringLiteral("Fournisseur inconnu");
    };
    // The first function gives the text to search in, the second builds the view for the elements
    // the field hands over.
    m_recherche->definirElements<AppBonCommande>(
        retenus,
        [nomFournisseur](const AppBonCommande& bc) {
            // Joined with spaces into one text: number "BC-7" and supplier "Alpha" without a
            // creation date give "BC-7 Alpha " with an empty last part, so an undated order can
            // still be found by its number.
            return QStringList{bc.numeroAffiche(), nomFournisseur(bc.fournisseurId),
                               bc.dateCreation ? bc.dateCreation->toString(QStringLiteral("dd/MM/yyyy"))
                                               : QString()}
                .join(QLatin1Char(' '));
        },
        [this](const QList<AppBonCommande>& elements) -> QWidget* {
            // The model identifies a row by the order's id and offers only the number as display
            // text; the visible card comes from carte.
            auto* modele = new ModeleListe<AppBonCommande>([](const AppBonCommande& bc) { return bc.id; },
                                                           [](const AppBonCommande& bc, int role) {
                                                               return role == Qt::DisplayRole
                                                                          ? QVariant(bc.numeroAffiche())
                                                                          : QVariant();
                                                           });
            modele->remplacer(elements);
            auto* liste =
                new VueListeCartes(nullptr, [this, modele](const QModelIndex& index, QWidget* parent) {
                    return carte(modele->ligne(index.row()), parent);
                });
            liste->setObjectName(QStringLiteral("listeBonsCommande"));
            // A Qt view does not own its model, so the model is made a child of the list and dies
            // with it. That also keeps the raw pointer captured by the card function valid.
            modele->setParent(liste);
            liste->setModel(modele);
            return liste;
        });
}

// Builds one row as a button: icon on the left, number over supplier in the middle, status over
// total on the right. Only stored orders react to a click.
QWidget* BonsCommandeListScreen::carte(const AppBonCommande& bc, QWidget* parent)
{
    auto* carte = new BoutonCarte(parent);
    carte->setObjectName(QStringLiteral("carteBonCommande"));
    carte->setAccessibleName(bc.id);
    carte->setCursor(bc.enAttente ? Qt::ArrowCursor : Qt::PointingHandCursor);
    // The selector names this button, so the background and border rules do not spread to the
    // labels inside it.
    carte->setStyleSheet(
        QStringLiteral("QPushButton#carteBonCommande { background: %1; border: none; border-radius: 12px; }")
            .arg(CouleursApp::nomCss(CouleursApp::surface)));
    const QRgb couleur = couleurStatut(bc.statut);
    auto* disposition = new QHBoxLayout(carte);
    disposition->setContentsMargins(12, 10, 12, 10);
    disposition->setSpacing(12);
    auto* icone = new QLabel(carte);
    icone->setObjectName(QStringLiteral("iconeBonCommande"));
    icone->setProperty("couleur", QColor(couleur).name());
    // Labels lie on top of the button; letting mouse events through makes a click on them count as
    // a click on the card.
    icone->setAttribute(Qt::WA_TransparentForMouseEvents);
    icone->setPixmap(iconeApp(QStringLiteral("copier"), QColor(couleur)).pixmap(28, 28));
    disposition->addWidget(icone);
    auto* colonne = new QVBoxLayout;
    auto* ligne = new QHBoxLayout;
    if (bc.enAttente)
        ligne->addWidget(pastilleCarte(QStringLiteral("Provisoire"), QStringLiteral("badgeProvisoire"),
                                       0xFFF2B705, carte));
    auto* numero = new LibelleElide(bc.numeroAffiche(), carte);
    numero->setObjectName(QStringLiteral("numeroBonCommande"));
    numero->setAttribute(Qt::WA_TransparentForMouseEvents);
    appliquerStyleTexte(numero, AppTextStyles::texteCourant().avecGraisse(QFont::Medium));
    ligne->addWidget(numero, 1);
    colonne->addLayout(ligne);
    // Uses the current suppliers, with the same fallback text as the search function, so what is
    // read on the card can also be searched. An empty id is never matched, even against a supplier
    // whose id is empty.
    QString fournisseur = QStringLiteral("Fournisseur inconnu");
    for (const AppFournisseur& f : m_fournisseurs)
        if (f.id == bc.fournisseurId && !bc.fournisseurId.isEmpty())
            fournisseur = f.raisonSociale;
    auto* nom = new QLabel(fournisseur, carte);
    nom->setObjectName(QStringLiteral("fournisseurBonCommande"));
    nom->setAttribute(Qt::WA_TransparentForMouseEvents);
    appliquerStyleTexte(nom, AppTextStyles::texteLeger());
    colonne->addWidget(nom);
    disposition->addLayout(colonne, 1);
    auto* droite = new QVBoxLayout;
    // replace() changes the string in place, hence the copy. For example "en_cours_reception" is
    // shown as "en cours reception", while the colour was chosen from the raw status.
    QLabel* statut = pastilleCarte(QString(bc.statut).replace(QLatin1Char('_'), QLatin1Char(' ')),
                                   QStringLiteral("puceStatut"), couleur, carte);
    statut->setProperty("couleur", QColor(couleur).name());
    droite->addWidget(statut, 0, Qt::AlignRight);
    // Shown without decimals, rounded: 12499.6 reads "12500". The order itself keeps its exact
    // amount.
    auto* total = new QLabel(QString::number(bc.totalEnc.versReel(), 'f', 0), carte);
    total->setObjectName(QStringLiteral("totalBonCommande"));
    total->setAttribute(Qt::WA_TransparentForMouseEvents);
    droite->addWidget(total, 0, Qt::AlignRight);
    disposition->addLayout(droite);
    if (!bc.enAttente) {
        // The handler keeps its own copy, because bc is a reference that need not live until the
        // click. The same copy travels as the route's extra value.
        const AppBonCommande commande = bc;
        connect(carte, &QPushButton::clicked, this, [this, commande] {
            conteneur()
                .lire(appRouterProvider)
                ->push(QStringLiteral("/bons-commande/") + commande.id, commande);
        });
    }
    return carte;
}

// Every change of body passes through here, so m_recherche is set only while the search field is
// the body. Clearing it makes construire create a new field after a loading, error or empty page.
void BonsCommandeListScreen::remplacerCorps(QWidget* corps)
{
    if (corps != m_recherche.data())
        m_recherche.clear();
    remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
}
