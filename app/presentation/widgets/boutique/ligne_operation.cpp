/*
 * Builds the card of one row of the waiting queue and runs the two things its user can ask of it:
 * send again or delete. The constructor lays out what stays fixed for the row and registers
 * reactive parts with partie: the notes and buttons, which depend on who is signed in, and, for a
 * conflicting row, the watch on its conflict. The clicks and the resolved conflict start detached
 * coroutines that write to the local database. The card can disappear while one is suspended, so
 * they use guarded pointers or values of their own after each wait. The row itself is not modified
 * here.
 */
#include "app/presentation/widgets/boutique/ligne_operation.h"

#include <QDebug>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/sync/conflit_sync.h"
#include "app/core/sync/retry_queue_providers.h"
#include "app/core/sync/retry_queue_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/repositories/shell/conflit_sync_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/bouton_texte_rouge.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/json_texte.h"

namespace
{

using Cle = std::pair<QString, QString>;

// The conflict recorded for a document of a shop (shop id, document id), or none.
const auto conflitPourOperationProvider = familleFlux<Cle>(
    QStringLiteral("conflitPourOperationProvider"),
    [](Ref& ref, const Cle& cle) {
        return ref.watch(conflitSyncRepositoryProvider)->ecouterConflitPourDocument(cle.first, cle.second);
    },
    OptionsProvider{.liberationAuto = true});

// Folds two kinds of absence into one: the auth state has no value yet, or it has one that says
// nobody is signed in. Since it reads through watch, the part that calls it depends on the auth
// state.
std::optional<QString> uidConnecte(Lecteur& l)
{
    const auto etat = l.watch(authStateProvider);
    if (!etat.valeur() || !*etat.valeur())
        return std::nullopt;
    return (*etat.valeur())->uid;
}

// Takes the document id out of the row's JSON payload. A payload such as {"document_id":"abc"}
// gives abc; one where the id is a number, or that fails to parse, gives none, and the card is
// then built without a conflict watch.
std::optional<QString> documentIdDe(const QString& payloadJson)
{
    try {
        const Valeur payload = depuisJsonTexte(payloadJson.toUtf8());
        const Valeur& id = payload[QStringLiteral("document_id")];
        if (id.estTexte())
            return id.versTexte();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Builds a bordered box with an icon beside a wrapped text. The label carries the name given and
// the frame the same name prefixed with "cadre_", so either can be looked up separately.
QWidget* note(const QString& nom, const QIcon& icone, const QString& texte, QRgb couleur, QWidget* parent)
{
    auto* cadre = new QFrame(parent);
    cadre->setObjectName(QStringLiteral("cadre_") + nom);
    // The selector names this one frame because QLabel derives from QFrame: a bare "QFrame" rule
    // would also draw a border around the icon and the text inside.
    cadre->setStyleSheet(QStringLiteral("QFrame#cadre_%1 { border: 1px solid %2; border-radius: 6px; }")
                             .arg(nom, CouleursApp::nomCss(couleur)));
    auto* ligne = new QHBoxLayout(cadre);
    ligne->setContentsMargins(8, 8, 8, 8);
    auto* symbole = new QLabel(cadre);
    symbole->setPixmap(icone.pixmap(18, 18));
    ligne->addWidget(symbole, 0, Qt::AlignTop);
    auto* etiquette = new QLabel(texte, cadre);
    etiquette->setObjectName(nom);
    etiquette->setWordWrap(true);
    // Plain text stops Qt from guessing the format and reading markup in the string.
    etiquette->setTextFormat(Qt::PlainText);
    ligne->addWidget(etiquette, 1);
    return cadre;
}

// Deletes the row after its conflict is resolved. Nobody asked for this deletion by a click, so a
// failure goes to the log and not to a message on screen. It works only from its parameters, and
// the shared pointer keeps the database alive until the deletion ends.
QCoro::Task<> supprimerLigne(std::shared_ptr<AppDatabase> database, qint64 id)
{
    try {
        co_await database->operationsEnAttenteDao().supprimerOperation(id);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Action en attente" << id
                             << ": suppression après résolution impossible :" << e.what();
    }
}

// Puts a failed row back to the waiting state, then starts the retry service for the shop. The
// parameters are taken by value because the coroutine can outlast the click that started it, and
// the container and the card are guarded since either may be destroyed during the wait.
QCoro::Task<> relancer(QPointer<Conteneur> conteneur, QPointer<QWidget> carte, qint64 id, QString boutiqueId)
{
    if (!conteneur)
        co_return;
    const std::optional<UtilisateurCloud> utilisateur =
        conteneur->lire(firebaseAuthProvider)->utilisateurActuel();
    if (!utilisateur)
        co_return;
    // The uid is read before the wait, so the service is started for the account that was signed
    // in at the click.
    const QString uid = utilisateur->uid;
    const std::shared_ptr<AppDatabase> database = conteneur->lire(appDatabaseProvider);
    QString echec;
    try {
        // The status must be written before the service starts. If the write fails, the error is
        // shown when the card still exists, and the service is not started.
        co_await database->operationsEnAttenteDao().mettreAJourStatut(id,
                                                                      StatutOperationEnAttente::enAttente);
    } catch (const std::exception& e) {
        echec = QString::fromUtf8(e.what());
    }
    if (!echec.isEmpty()) {
        if (carte)
            afficherMessage(carte, QStringLiteral("Erreur : ") + echec, BarreMessage::Genre::Erreur);
        co_return;
    }
    // Tested a second time because the container may have gone during the database write.
    if (conteneur)
        conteneur->lire(retryQueueServiceProvider)->demarrer(boutiqueId, uid);
}

} // namespace

LigneOperation::LigneOperation(Conteneur& conteneur,
                               OperationsEnAttenteTableData ligne,
                               QString boutiqueId,
                               QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_ligne(std::move(ligne))
    , m_boutiqueId(std::move(boutiqueId))
{
    setObjectName(QStringLiteral("ligneOperation_%1").arg(m_ligne.id));
    // A QWidget subclass paints its style sheet background only with this attribute; without it
    // the white rounded card would not show.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("LigneOperation { background: white; border-radius: 8px; }"));
    m_colonne = new QVBoxLayout(this);
    m_colonne->setContentsMargins(16, 12, 16, 12);
    m_colonne->setSpacing(8);

    auto* entete = new QHBoxLayout;
    auto* libelle = new QLabel(libelleType(m_ligne.type), this);
    libelle->setObjectName(QStringLiteral("libelleType"));
    appliquerStyleTexte(libelle, AppTextStyles::sousTitre());
    entete->addWidget(libelle, 1);
    const bool conflit = m_ligne.statut == StatutOperationEnAttente::conflit;
    const bool echec = m_ligne.statut == StatutOperationEnAttente::echec;
    // A status that is neither conflict nor failure is shown as waiting, so an unknown status also
    // reads "En attente".
    auto* puce = new QLabel(conflit ? QStringLiteral("Conflit")
                            : echec ? QStringLiteral("Échec")
                                    : QStringLiteral("En attente"),
                            this);
    puce->setObjectName(QStringLiteral("puceStatut"));
    puce->setStyleSheet(
        QStringLiteral("QLabel { color: white; background: %1; border-radius: 10px; padding: 2px 10px; }")
            .arg(CouleursApp::nomCss(conflit || echec ? CouleursApp::erreur : 0xFF374151)));
    entete->addWidget(puce);
    m_colonne->addLayout(entete);

    auto* date = new QLabel(texteCreation(m_ligne.dateCreation), this);
    date->setObjectName(QStringLiteral("dateCreation"));
    appliquerStyleTexte(date, AppTextStyles::texteLeger());
    m_colonne->addWidget(date);

    // Runs as a part of its own so that a change of account or profile rebuilds the notes and
    // buttons without touching the header above.
    partie([this](Lecteur& l) { construireActions(l); });
    // The row's status is fixed for the life of the card, so the watch is decided once, here. It
    // needs a document id, as the conflict is looked up by shop and document.
    if (conflit) {
        if (const std::optional<QString> documentId = documentIdDe(m_ligne.payloadJson))
            partie([this, id = *documentId](Lecteur& l) { suivreConflit(l, id); });
    }
}

// Rebuilds the lower half of the card from the row, the signed-in uid and the current profile.
// Both providers are watched at the top, before any branch, so each run depends on both whatever
// it ends up showing.
void LigneOperation::construireActions(Lecteur& l)
{
    const std::optional<QString> uid = uidConnecte(l);
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    const bool proprietaire = profil && profil->typeCompte == AppTypeCompte::proprietaire;
    const bool autreCompte = estAutreCompte(m_ligne, uid);

    // deleteLater keeps the old widget alive until control returns to the event loop, so a rebuild
    // set off from one of its own buttons cannot destroy that button in the middle of its signal.
    // hide() takes it off the screen meanwhile.
    if (m_actions) {
        m_actions->hide();
        m_actions->deleteLater();
    }
    m_actions = new QWidget(this);
    auto* colonne = new QVBoxLayout(m_actions);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(8);
    if (autreCompte) {
        colonne->addWidget(note(
            QStringLiteral("noteAutreCompte"), style()->standardIcon(QStyle::SP_FileDialogInfoView),
            QStringLiteral("Créée par un autre compte : reconnectez-vous avec ce compte pour l'envoyer."),
            CouleursApp::accent, m_actions));
    }
    if (m_ligne.statut == StatutOperationEnAttente::conflit) {
        colonne->addWidget(note(QStringLiteral("noteConflit"),
                                style()->standardIcon(QStyle::SP_MessageBoxWarning),
                                ConflitSync::texteConflit, CouleursApp::erreur, m_actions));
    }
    // The note above already shows this text, so an identical stored message is not repeated. A
    // conflicting row with a different message shows both the note and the message.
    const bool texteConflit = m_ligne.statut == StatutOperationEnAttente::conflit &&
                              m_ligne.messageErreur == ConflitSync::texteConflit;
    if (m_ligne.messageErreur && !m_ligne.messageErreur->isEmpty() && !texteConflit) {
        auto* message = new QLabel(*m_ligne.messageErreur, m_actions);
        message->setObjectName(QStringLiteral("messageErreur"));
        message->setWordWrap(true);
        message->setTextFormat(Qt::PlainText);
        appliquerStyleTexte(message, AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)));
        colonne->addWidget(message);
    }
    // Only a failed row has buttons. Its own account, or anyone when the row has no uid, gets
    // both; another account gets "Supprimer" alone if its profile type is proprietaire, and
    // nothing otherwise. While no profile is known, proprietaire is false.
    if (m_ligne.statut == StatutOperationEnAttente::echec) {
        auto* boutons = new QHBoxLayout;
        if (!autreCompte) {
            auto* relance = new QPushButton(style()->standardIcon(QStyle::SP_BrowserReload),
                                            QStringLiteral("Relancer"), m_actions);
            relance->setObjectName(QStringLiteral("boutonRelancer"));
            relance->setFlat(true);
            connect(relance, &QPushButton::clicked, this,
                    [this] { lancerDetache(relancer(&conteneur(), this, m_ligne.id, m_boutiqueId), this); });
            boutons->addWidget(relance);
        }
        if (!autreCompte || proprietaire) {
            QPushButton* suppression =
                boutonTexteRouge(QStringLiteral("boutonSupprimer"), QStringLiteral("Supprimer"), m_actions);
            suppression->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
            // autreCompte is captured as it was when the button was built; a change of account
            // makes a new button with a new value, so the dialog text matches the card.
            connect(suppression, &QPushButton::clicked, this,
                    [this, autreCompte] { lancerDetache(supprimer(autreCompte), this); });
            boutons->addWidget(suppression);
        }
        boutons->addStretch(1);
        colonne->addLayout(boutons);
    }
    m_colonne->addWidget(m_actions);
}

// Deletes the row once the conflict of its document has the status "resolu". No value yet, no
// conflict recorded or another status leaves the row in place.
void LigneOperation::suivreConflit(Lecteur& l, const QString& documentId)
{
    // The shop id comes first in the key. Both halves are QString, so swapping them would compile
    // and watch a different key.
    const auto etat = l.watch(conflitPourOperationProvider(Cle(m_boutiqueId, documentId)));
    if (m_suppressionLancee || !etat.valeur() || !*etat.valeur() ||
        (*etat.valeur())->statut != QStringLiteral("resolu"))
        return;
    // Set before the deletion starts, so that another update of the conflict arriving meanwhile
    // does not launch a second one.
    m_suppressionLancee = true;
    lancerDetache(supprimerLigne(conteneur().lire(appDatabaseProvider), m_ligne.id), this);
}

// Asks for confirmation, then deletes the row from the queue. It is a member coroutine, so after
// each wait the card must be checked through moi before any member is used.
QCoro::Task<> LigneOperation::supprimer(bool autreCompte)
{
    QPointer<LigneOperation> moi(this);
    OptionsConfirmation options;
    options.titre = QStringLiteral("Supprimer cette action ?");
    options.message = texteSuppression(autreCompte);
    options.libelleConfirmer = QStringLiteral("Supprimer");
    options.destructif = true;
    const bool confirme = co_await demanderConfirmation(this, options);
    // The card may have been destroyed while the dialog was open; conteneur() and m_ligne below
    // are reached only if it still exists.
    if (!confirme || !moi)
        co_return;
    const std::shared_ptr<AppDatabase> database = conteneur().lire(appDatabaseProvider);
    QString echec;
    try {
        co_await database->operationsEnAttenteDao().supprimerOperation(m_ligne.id);
    } catch (const std::exception& e) {
        echec = QString::fromUtf8(e.what());
    }
    // Deleting the row may well remove its card, hence the second check before showing the error
    // on it.
    if (!echec.isEmpty() && moi)
        afficherMessage(this, QStringLiteral("Erreur : ") + echec, BarreMessage::Genre::Erreur);
}

QString LigneOperation::libelleType(const QString& type)
{
    static const QHash<QString, QString> libelles{
        {TypeOperationEnAttente::entreeRapide, QStringLiteral("Entrée rapide de stock")},
        {TypeOperationEnAttente::sortieStock, QStringLiteral("Sortie rapide de stock")},
        {TypeOperationEnAttente::transfertIntra, QStringLiteral("Transfert entre emplacements")},
        {TypeOperationEnAttente::reception, QStringLiteral("Réception")},
        {TypeOperationEnAttente::validationInventaire, QStringLiteral("Validation d'inventaire")},
        {TypeOperationEnAttente::creationBc, QStringLiteral("Création de bon de commande")},
        {TypeOperationEnAttente::creationVente, QStringLiteral("Création de vente")},
        {TypeOperationEnAttente::creationDocument, QStringLiteral("Création")},
        {TypeOperationEnAttente::modificationDocument, QStringLiteral("Modification")},
    };
    // A type missing from the table is shown as its raw name, so a new operation type still gets a
    // label.
    return libelles.value(type, type);
}

QString LigneOperation::texteCreation(const QDateTime& dateCreation)
{
    // The conversion comes before formatting because it can change the day as well as the hour:
    // 23:30 UTC reads 00:30 of the next day in a zone one hour ahead.
    const QDateTime locale = dateCreation.toLocalTime();
    return QStringLiteral("Créée le ") + locale.toString(QStringLiteral("dd/MM/yyyy")) +
           QStringLiteral(" à ") + locale.toString(QStringLiteral("HH:mm"));
}

bool LigneOperation::estAutreCompte(const OperationsEnAttenteTableData& ligne,
                                    const std::optional<QString>& uid)
{
    // Compares two optionals: a row of "a" is foreign to "b" and also to no uid at all, while a
    // row without a uid belongs to no account in particular and is foreign to nobody.
    return ligne.utilisateurUid && ligne.utilisateurUid != uid;
}

QString LigneOperation::texteSuppression(bool autreCompte)
{
    const QString texte = QStringLiteral(
        "Cette action ne sera jamais synchronisée avec le serveur. À utiliser uniquement si vous savez "
        "qu'elle ne "
        "doit plus être appliquée (ex: l'inventaire concerné a déjà été annulé manuellement).");
    // The warning is put in front of the common text, so both cases explain that the action will
    // not be synchronised.
    return autreCompte
               ? QStringLiteral("ATTENTION : cette action a été créée par un autre compte, qui ne pourra "
                                "plus l'envoyer. ") +
                     texte
               : texte;
}
