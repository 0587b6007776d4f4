/*
 * Builds the detail page of a sale document and runs its actions: viewing, sharing and signing the
 * PDF, plus the writes a derived screen hands over. The derived class feeds it through
 * definirDocument; that call, the arrival of the client list or a watched provider leads to
 * afficherEtat, which throws the page away and builds it again. The busy flag and the error text
 * are members, so they outlive each page. The PDF actions and executer are coroutines that set the
 * flag, await their steps and check a QPointer to the screen before using it again, since it may
 * be deleted during a wait.
 */
#include "app/presentation/screens/ventes/detail_document_vente.h"

#include <cmath>

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/core/repositories/clients/client_repository.h"
#include "app/core/utils/ventes/recap_totaux.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/providers/clients/client_repository_provider.h"
#include "app/presentation/providers/reference/devise_repository_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/screens/ventes/saisie_vente.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/signature_pad_widget.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/stockage_cloud.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/impression_pdf.h"
#include "platform/values/texte_erreur.h"
#include "platform/values/valeur.h"

namespace
{
const QString caisse = QStringLiteral("caisse");

// Empties a layout by taking item 0 until takeAt returns null, as each removal shifts the rest
// down. Nested layouts are emptied first, so that their widgets go too and not just the layout
// that placed them.
void vider(QLayout* zone)
{
    while (QLayoutItem* item = zone->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            // Deletion is deferred because the widget may be the very button whose click is being
            // handled: a click sets the busy flag, which redraws the actions and lands here.
            // Hiding and detaching it first makes it vanish at once.
            w->deleteLater();
        }
        if (QLayout* l = item->layout())
            vider(l);
        // takeAt passes ownership of the item to the caller. For a nested layout the item is the
        // layout itself, hence the recursion before this line.
        delete item;
    }
}

// Rounds to the nearest whole number, halves away from zero: 1250.5 gives "1251".
QString entier(Nombre n)
{
    return QString::number(std::llround(n.versReel()));
}
} // namespace

DetailDocumentVente::DetailDocumentVente(Conteneur& conteneur,
                                         QString documentId,
                                         Textes textes,
                                         QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_documentId(std::move(documentId))
    , m_textes(std::move(textes))
{
    AppTheme::fondEcran(*this);
    const ColonneDefilante c = ecranAvecBarre(this, m_textes.titre);
    m_contenu = c.contenu;
    m_colonne = c.colonne;
    // m_contenu and m_colonne must be set before this part is registered, because afficherEtat
    // builds into them. No document has been given at this stage, so afficherEtat stops at the
    // progress page and doesn't reach ajouterActions, which is pure virtual in this class.
    partie([this](Lecteur& l) {
        l.watch(activeBoutiqueIdProvider);
        l.watch(currentUserProfileProvider);
        l.watch(currentPermissionsProvider);
        afficherEtat();
    });
}

DetailDocumentVente::~DetailDocumentVente() = default;

std::optional<QString> DetailDocumentVente::boutiqueId() const
{
    return conteneur().lire(activeBoutiqueIdProvider);
}

// Asks the authentication service on each call, so a sign-out between two actions is seen; nullopt
// means nobody is signed in.
std::optional<QString> DetailDocumentVente::uidConnecte() const
{
    const std::optional<UtilisateurCloud> u = conteneur().lire(firebaseAuthProvider)->utilisateurActuel();
    return u ? std::optional<QString>(u->uid) : std::nullopt;
}

void DetailDocumentVente::ajouterInformations(QWidget*, QVBoxLayout*) {}

// Replaces the shown document and redraws at once, so the page and m_affichage never describe
// different documents. Passing nullopt brings the progress page back.
void DetailDocumentVente::definirDocument(std::optional<Affichage> affichage)
{
    m_affichage = std::move(affichage);
    afficherEtat();
}

// Reads the client list once and indexes it by id for client(). The shop id is taken by value so
// that the coroutine keeps its own copy through the wait. The page may already be on screen with
// "Client inconnu"; the final redraw puts the real name in.
QCoro::Task<> DetailDocumentVente::chargerClients(QString boutiqueId)
{
    QPointer<DetailDocumentVente> moi(this);
    QCoro::Task<QList<ClientsTableData>> lecture =
        conteneur().lire(clientRepositoryProvider)->ecouterClientsAdaptatif(boutiqueId).premier();
    const QList<ClientsTableData> clients = co_await std::move(lecture);
    if (!moi)
        co_return;
    QHash<QString, ClientsTableData> parId;
    for (const ClientsTableData& c : clients)
        parId.insert(c.id, c);
    m_clients = std::move(parId);
    afficherEtat();
}

// Gives nullopt in three cases: the list has not been read yet, there is no document, or the list
// lacks its client id. The page and the PDF each have their own fallback text for this.
std::optional<ClientsTableData> DetailDocumentVente::client() const
{
    if (!m_clients || !m_affichage || !m_clients->contains(m_affichage->clientId))
        return std::nullopt;
    return m_clients->value(m_affichage->clientId);
}

// Lets a derived screen rebuild the page when its own state changed but the document did not.
void DetailDocumentVente::redessiner()
{
    afficherEtat();
}

// Rebuilds everything from the members, in this order: start the client reading if needed, drop
// the old page, then show either the progress page or the document. Anything that must survive a
// redraw has to be kept in a member, not in a widget.
void DetailDocumentVente::afficherEtat()
{
    const std::optional<QString> boutique = boutiqueId();
    if (boutique && !m_clientsDemandes) {
        // Set before the launch, because chargerClients ends by calling afficherEtat again; with
        // the flag still false, that call would start another reading.
        m_clientsDemandes = true;
        lancerDetache(chargerClients(*boutique), this);
    }
    if (m_corps) {
        // The old page is hidden and detached right away, so it leaves the column before the new
        // one is added, while its deletion waits for the event loop. Code further up the call
        // stack may still be running for one of its widgets.
        m_corps->hide();
        m_corps->setParent(nullptr);
        m_corps->deleteLater();
        m_corps.clear();
        // Both pointers refer to children of the page just dropped. Null tells afficherActions and
        // definirErreur that there is nothing to draw into, which stays so for as long as the
        // progress page is shown.
        m_zoneActions = nullptr;
        m_boiteErreur = nullptr;
    }
    if (!boutique || !m_affichage) {
        m_corps = pageChargement(m_contenu);
        m_corps->setObjectName(QStringLiteral("chargement"));
        m_colonne->addWidget(m_corps, 1);
        return;
    }
    const Affichage& a = *m_affichage;
    auto* page = new QWidget(m_contenu);
    page->setObjectName(QStringLiteral("pageDocument"));
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(10);
    auto* entete = new QHBoxLayout;
    auto* identite = new QVBoxLayout;
    identite->addWidget(texteEcran(a.numero, QStringLiteral("numeroDocument"), AppTextStyles::titre(), page));
    const std::optional<ClientsTableData> c = client();
    identite->addWidget(texteEcran(c ? c->nom : QStringLiteral("Client inconnu"),
                                   QStringLiteral("clientDocument"), AppTextStyles::texteLeger(), page));
    entete->addLayout(identite, 1);
    entete->addWidget(badgeStatut(a.statut, QStringLiteral("statutDocument"), page), 0, Qt::AlignTop);
    colonne->addLayout(entete);

    const ContenuDocumentVente& d = a.contenu;
    Liste groupes;
    // The VAT groups are maps, and each is wrapped in a Valeur because the recap function takes a
    // generic list.
    for (const Carte& g : d.tvaParTaux)
        groupes.push_back(Valeur(g));
    for (const LigneRecapTotaux& r :
         construireRecapTotaux(d.avecTva, d.baseHt, d.montantTva, d.remiseGlobale, d.totalTtc, groupes)) {
        // Deductions arrive as positive amounts with a flag, so the sign is turned here: a
        // discount of 500 is displayed as minus 500.
        const Nombre montant = r.deduction ? Nombre(-r.montant.versReel()) : r.montant;
        StyleTexte style = AppTextStyles::texteCourant();
        if (r.gras)
            style = style.avecGraisse(QFont::Bold);
        colonne->addWidget(texteEcran(r.libelle + QStringLiteral(" : ") + texteFixe(montant, 2),
                                      QStringLiteral("ligneRecap"), style, page));
    }
    ajouterInformations(page, colonne);

    colonne->addWidget(texteEcran(QStringLiteral("Articles"), QStringLiteral("titreArticles"),
                                  AppTextStyles::texteCourant().avecGraisse(QFont::Bold), page));
    for (const AppLigneDocumentVente& l : d.lignes) {
        auto* carte = new QFrame(page);
        carte->setObjectName(QStringLiteral("ligneArticle"));
        carte->setStyleSheet(QStringLiteral("#ligneArticle { background: white; border-radius: 10px; }"));
        auto* ligne = new QHBoxLayout(carte);
        auto* gauche = new QVBoxLayout;
        gauche->addWidget(texteEcran(l.nomArticle, QStringLiteral("nomArticle"),
                                     AppTextStyles::texteCourant().avecGraisse(QFont::Medium), carte));
        // Quantity 3 at 1500 with a line discount of 200 reads "3 × 1500 − 200"; without a
        // positive discount the last part is left out. Price and discount are rounded to whole
        // numbers here, while the subtotal beside them asks for two decimals, so the two can
        // differ slightly.
        QString detail = texteNombreSimple(l.qte) + QStringLiteral(" × ") + entier(l.prixUnitaire);
        if (l.remiseLigne.versReel() > 0)
            detail += QStringLiteral(" − ") + entier(l.remiseLigne);
        gauche->addWidget(
            texteEcran(detail, QStringLiteral("detailLigne"), AppTextStyles::texteLeger(), carte));
        ligne->addLayout(gauche, 1);
        ligne->addWidget(texteEcran(texteFixe(l.sousTotal(), 2), QStringLiteral("sousTotalLigne"),
                                    AppTextStyles::texteCourant().avecGraisse(QFont::Bold), carte));
        colonne->addWidget(carte);
    }
    m_boiteErreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, page);
    // Puts the kept error into the new label; otherwise a live update of the document would wipe a
    // message the user has not read yet.
    definirMessage(m_boiteErreur, m_erreur);
    colonne->addWidget(m_boiteErreur);
    // The actions get a widget of their own so that afficherActions can clear and refill them
    // without touching the rest of the page.
    auto* actions = new QWidget(page);
    actions->setObjectName(QStringLiteral("actions"));
    m_zoneActions = new QVBoxLayout(actions);
    m_zoneActions->setContentsMargins(0, 0, 0, 0);
    colonne->addWidget(actions);
    colonne->addStretch(1);
    m_corps = page;
    m_colonne->addWidget(page, 1);
    // Must follow the creation of m_zoneActions, without which it returns at once and the page
    // would have no actions.
    afficherActions();
    page->show();
}

// Redraws only the action area, for a page rebuild or a change of the busy flag. The outcome is
// one of three: nothing without the permission, the progress indicator while busy, or the buttons.
void DetailDocumentVente::afficherActions()
{
    if (!m_zoneActions)
        return;
    vider(m_zoneActions);
    QWidget* parent = m_zoneActions->parentWidget();
    const std::optional<AppUserProfile> profil = profilCourant(conteneur().lire(currentUserProfileProvider));
    const std::optional<AppTypeCompte> type =
        profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    const std::optional<Carte> permissions = conteneur().lire(currentPermissionsProvider).valeur();
    // Permissions that have no value yet count as refused, so no button shows before they are
    // known.
    if (!permissions || !aLaPermission(m_textes.action, caisse, *permissions, type))
        return;
    // Replacing the buttons keeps a second action from being clicked while one runs; the
    // coroutines also test m_occupe themselves.
    if (m_occupe) {
        m_zoneActions->addWidget(indicateurProgression(parent, QStringLiteral("indicateurOccupe")), 0,
                                 Qt::AlignHCenter);
        return;
    }
    auto* rangee = new QHBoxLayout;
    rangee->addWidget(boutonAction(
                          QStringLiteral("Voir le PDF"), QStringLiteral("voirPdf"),
                          [this] { lancerDetache(voirPdf(), this); }, parent),
                      1);
    auto* partager = new QToolButton(parent);
    partager->setObjectName(QStringLiteral("partagerPdf"));
    partager->setToolTip(QStringLiteral("Partager"));
    partager->setIcon(iconeApp(QStringLiteral("lien_externe"), QColor(CouleursApp::primaire)));
    partager->setAutoRaise(true);
    connect(partager, &QToolButton::clicked, this, [this] { lancerDetache(partagerPdf(), this); });
    rangee->addWidget(partager);
    m_zoneActions->addLayout(rangee);
    // m_affichage can be read without a test here: m_zoneActions is non-null only on a page built
    // for a document, and definirDocument rebuilds as soon as the document changes.
    if (m_affichage->signatureUrl)
        m_zoneActions->addWidget(noteVerte(QStringLiteral("✔ Signé"), QStringLiteral("signe"), parent));
    else
        m_zoneActions->addWidget(boutonAction(
            QStringLiteral("Ajouter une signature"), QStringLiteral("ajouterSignature"),
            [this] { lancerDetache(ouvrirPadSignature(), this); }, parent));
    ajouterActions(parent, m_zoneActions);
}

QWidget* DetailDocumentVente::boutonAction(const QString& libelle,
                                           const QString& nom,
                                           std::function<void()> action,
                                           QWidget* parent)
{
    auto* bouton = new SecondaryButton(libelle, std::move(action), parent);
    bouton->setObjectName(nom);
    return bouton;
}

QWidget* DetailDocumentVente::noteVerte(const QString& texte, const QString& nom, QWidget* parent)
{
    return texteEcran(
        texte, nom, AppTextStyles::texteCourant().avecCouleur(QColor::fromRgba(CouleursApp::succes)), parent);
}

QWidget* DetailDocumentVente::texteCourant(const QString& texte, const QString& nom, QWidget* parent)
{
    return texteEcran(texte, nom, AppTextStyles::texteCourant(), parent);
}

// Without a page only the flag is stored, and the next rebuild takes it into account.
void DetailDocumentVente::definirOccupe(bool occupe)
{
    m_occupe = occupe;
    afficherActions();
}

// The text is stored before the label is tested, so an error that comes up during the progress
// page still appears on the next document page.
void DetailDocumentVente::definirErreur(const std::optional<QString>& erreur)
{
    m_erreur = erreur;
    if (m_boiteErreur)
        definirMessage(m_boiteErreur, m_erreur);
}

// Does nothing, and shows nothing, when there is no shop, no signed-in user or another action
// running. The function is taken by value so that it lives in the coroutine until the end, along
// with whatever it captured.
QCoro::Task<>
DetailDocumentVente::executer(std::function<QCoro::Task<>(QString uid, QString boutiqueId)> ecriture)
{
    const std::optional<QString> boutique = boutiqueId();
    const std::optional<QString> uid = uidConnecte();
    if (!boutique || !uid || m_occupe)
        co_return;
    QPointer<DetailDocumentVente> moi(this);
    definirOccupe(true);
    definirErreur(std::nullopt);
    std::optional<QString> erreur;
    try {
        QCoro::Task<> tache = ecriture(*uid, *boutique);
        co_await std::move(tache);
    } catch (...) {
        // The text is only kept here; it is shown after the check that the screen still exists, on
        // the same path that clears the busy flag for success and failure alike.
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    definirOccupe(false);
    if (erreur)
        definirErreur(erreur);
}

// Gathers what genererPdf needs, one reading after the other; a failure in any of them goes up to
// the caller's catch. The repositories and the client are fetched before the first wait and no
// member is used after it, so the readings can finish even if the screen has gone.
QCoro::Task<DetailDocumentVente::SourcesPdf> DetailDocumentVente::lireSources(QString boutiqueId)
{
    Conteneur& c = conteneur();
    const std::shared_ptr<SessionCaisseRepository> caisse = c.lire(sessionCaisseRepositoryProvider);
    const std::shared_ptr<DeviseRepository> devises = c.lire(deviseRepositoryProvider);
    BaseDocuments* documents = c.lire(firestoreProvider);
    const std::optional<ClientsTableData> fiche = client();
    SourcesPdf sources;
    sources.nomClient = fiche ? fiche->nom : QStringLiteral("Client");
    sources.email = fiche ? fiche->email : std::nullopt;
    sources.telephone = fiche ? fiche->telephone : std::nullopt;
    QCoro::Task<AppInfosFacturation> lectureInfos = caisse->ecouterInfosFacturation(boutiqueId).premier();
    sources.infos = co_await std::move(lectureInfos);
    QCoro::Task<InstantaneDocument> lectureBoutique =
        documents->lire(documents->document(QStringLiteral("boutiques/") + boutiqueId));
    const InstantaneDocument boutique = co_await std::move(lectureBoutique);
    const Valeur nom = boutique.donnees().valeur(QStringLiteral("nom_enc"));
    // A name that is missing or is not text falls back to "Boutique", so the PDF still gets a shop
    // name.
    sources.nomBoutique = nom.estTexte() ? nom.versTexte() : QStringLiteral("Boutique");
    QCoro::Task<AppDevise> lectureDevise = devises->resoudreDeviseBoutique(boutiqueId);
    sources.devise = co_await std::move(lectureDevise);
    co_return sources;
}

// Generates the signed PDF, uploads it, records its address on the document, then prints it. The
// order matters: the address is asked for once the file is stored, and it is recorded before the
// print dialog, so cancelling the print does not lose it.
QCoro::Task<> DetailDocumentVente::voirPdf()
{
    const std::optional<QString> boutique = boutiqueId();
    if (!boutique || m_occupe || !m_affichage)
        co_return;
    QPointer<DetailDocumentVente> moi(this);
    // Copied before the first wait, because a live update can replace or clear m_affichage
    // meanwhile.
    const QString titre = m_affichage->numero;
    StockageCloud* stockage = conteneur().lire(firebaseStorageProvider);
    // For quote D7 of shop B1 this gives boutiques/B1/devis/D7/devis.pdf. The path is the same on
    // each run, so a document has a single stored PDF.
    const QString chemin = QStringLiteral("boutiques/%1/%2/%3/%4")
                               .arg(*boutique, m_textes.collection, m_documentId, m_textes.fichierPdf);
    definirOccupe(true);
    definirErreur(std::nullopt);
    std::optional<QString> erreur;
    try {
        QCoro::Task<SourcesPdf> lecture = lireSources(*boutique);
        const SourcesPdf sources = co_await std::move(lecture);
        // genererPdf is a virtual call on the screen, so the screen must still exist. The upload
        // further down needs only locals and goes on without it.
        if (!moi)
            co_return;
        QCoro::Task<QByteArray> generation = genererPdf(sources, true);
        const QByteArray pdf = co_await std::move(generation);
        QCoro::Task<> envoi = stockage->televerser(chemin, pdf, QStringLiteral("application/pdf"));
        co_await std::move(envoi);
        QCoro::Task<QUrl> adresse = stockage->adresseTelechargement(chemin);
        const QUrl url = co_await std::move(adresse);
        if (!moi)
            co_return;
        QCoro::Task<> marque = enregistrerPdfUrl(*boutique, url.toString());
        co_await std::move(marque);
        if (moi) {
            QCoro::Task<bool> impression = imprimerPdf(this, pdf, titre);
            co_await std::move(impression);
        }
    } catch (...) {
        erreur =
            QStringLiteral("Erreur lors de la génération du PDF : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    definirOccupe(false);
    if (erreur)
        definirErreur(erreur);
}

// Follows the same pattern as voirPdf but works from a local file: the PDF is written to a
// temporary folder under the document's number and handed to the sharing function.
QCoro::Task<> DetailDocumentVente::partagerPdf()
{
    const std::optional<QString> boutique = boutiqueId();
    if (!boutique || m_occupe || !m_affichage)
        co_return;
    QPointer<DetailDocumentVente> moi(this);
    const QString nomFichier = m_affichage->numero + QStringLiteral(".pdf");
    definirOccupe(true);
    definirErreur(std::nullopt);
    std::optional<QString> erreur;
    try {
        QCoro::Task<SourcesPdf> lecture = lireSources(*boutique);
        const SourcesPdf sources = co_await std::move(lecture);
        if (!moi)
            co_return;
        QCoro::Task<QByteArray> generation = genererPdf(sources, false);
        const QByteArray pdf = co_await std::move(generation);
        if (moi) {
            // The folder and its content are removed when this object goes out of scope, so it has
            // to stay in the same block as the wait for the sharing.
            QTemporaryDir dossier;
            const QString chemin = QDir(dossier.path()).filePath(nomFichier);
            QFile fichier(chemin);
            // Tested from left to right: the folder exists, the file opens, all bytes were
            // accepted. A short write counts as a failure, and the exception is turned into the
            // error text by the catch below.
            if (!dossier.isValid() || !fichier.open(QIODevice::WriteOnly) || fichier.write(pdf) != pdf.size())
                throw ErreurPartage(QStringLiteral("Impossible d'écrire le fichier %1.").arg(chemin));
            // Closing flushes the buffered bytes to disk; without it the sharing could pick up an
            // incomplete file.
            fichier.close();
            QCoro::Task<std::optional<QString>> partage = partagerFichier(this, chemin);
            co_await std::move(partage);
        }
    } catch (...) {
        erreur = QStringLiteral("Erreur lors du partage : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    definirOccupe(false);
    if (erreur)
        definirErreur(erreur);
}

// Opens the signature pad in a dialog and waits for it to close. The result is not read here:
// "Signé" replaces the button once a document with a signatureUrl comes in through
// definirDocument.
QCoro::Task<> DetailDocumentVente::ouvrirPadSignature()
{
    const std::optional<QString> boutique = boutiqueId();
    if (!boutique)
        co_return;
    QPointer<DetailDocumentVente> moi(this);
    auto* dialogue = new QDialog(this);
    dialogue->setObjectName(QStringLiteral("dialogueSignature"));
    dialogue->setWindowTitle(QStringLiteral("Signature"));
    auto* disposition = new QVBoxLayout(dialogue);
    // The pad calls back at a time of its own choosing, so the callback holds a guarded pointer
    // and does nothing if the dialog is already gone.
    QPointer<QDialog> garde(dialogue);
    auto* pad = new SignaturePadWidget(conteneur(), *boutique, m_textes.collection, m_documentId, [garde] {
        if (garde)
            garde->accept();
    });
    disposition->addWidget(pad);
    dialogue->resize(600, 420);
    co_await ouvrirEtAttendre(dialogue);
    // The dialog is a child of the screen, so it is already destroyed if the screen was. Otherwise
    // it is released here, or each opening would leave one behind until the screen closes.
    if (garde)
        garde->deleteLater();
    if (!moi)
        co_return;
}
