/*
 * Exports the drawn signature as a PNG, then hands it to the caller or stores it. valider checks
 * the pad, exports the image and awaits either the caller's callback or enregistrer, which uploads
 * or queues it depending on the connection. m_enCours and m_erreur carry the state, and afficher
 * must follow a change to them for the buttons and the message to agree. The pad can be destroyed
 * during a wait, for instance with its dialog, so the coroutines hold a guarded pointer and test
 * it before touching members again.
 */
#include "app/presentation/widgets/champs/signature_pad_widget.h"

#include <exception>
#include <utility>

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/core/sync/ecriture_signature.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/sources/contexte_application.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/surface_signature.h"
#include "platform/values/json_texte.h"
#include "platform/values/texte_erreur.h"
#include "platform/values/valeur.h"

namespace
{

// The queued operation's payload, its keys in this order.
QString payloadSignature(const QString& collection,
                         const QString& document,
                         const QByteArray& png,
                         qint64 horodatageMs,
                         const QString& appareilId)
{
    // JSON text cannot hold raw bytes, so the image is written in base64, which makes it a third
    // longer: 3000 bytes become 4000 characters. The date is a number of milliseconds.
    const Carte payload{{QStringLiteral("collection_cible"), Valeur(collection)},
                        {QStringLiteral("document_id"), Valeur(document)},
                        {QStringLiteral("image_base64"), Valeur(QString::fromLatin1(png.toBase64()))},
                        {QStringLiteral("horodatage"), Valeur(horodatageMs)},
                        {QStringLiteral("appareil_id"), Valeur(appareilId)}};
    return QString::fromUtf8(versJsonTexte(Valeur(payload)));
}

} // namespace

SignaturePadWidget::SignaturePadWidget(Conteneur& conteneur,
                                       QString boutiqueId,
                                       QString collectionCible,
                                       QString documentId,
                                       std::function<void()> onSignatureEnregistree,
                                       std::function<QCoro::Task<>(QByteArray)> onSignaturePng,
                                       QWidget* parent)
    : QWidget(parent)
    , m_conteneur(conteneur)
    , m_boutiqueId(std::move(boutiqueId))
    , m_collectionCible(std::move(collectionCible))
    , m_documentId(std::move(documentId))
    , m_onSignatureEnregistree(std::move(onSignatureEnregistree))
    , m_onSignaturePng(std::move(onSignaturePng))
{
    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
    auto* consigne = new QLabel(QStringLiteral("Signez dans la zone ci-dessous."), this);
    appliquerStyleTexte(consigne, AppTextStyles::texteLeger());
    disposition->addWidget(consigne);
    disposition->addSpacing(8);
    // The member m_controller is the drawing surface itself: "Effacer" clears it and valider reads
    // it.
    m_controller = new SurfaceSignature(this);
    m_controller->setObjectName(QStringLiteral("surfaceSignature"));
    m_controller->setFixedHeight(200);
    disposition->addWidget(m_controller);
    disposition->addSpacing(8);
    m_texteErreur = new QLabel(this);
    m_texteErreur->setObjectName(QStringLiteral("erreurSignature"));
    m_texteErreur->setWordWrap(true);
    appliquerStyleTexte(m_texteErreur, AppTextStyles::texteLeger().avecCouleur(QColor(CouleursApp::erreur)));
    disposition->addWidget(m_texteErreur);
    disposition->addSpacing(12);

    auto* ligne = new QHBoxLayout;
    ligne->setSpacing(8);
    m_effacer = new SecondaryButton(
        QStringLiteral("Effacer"), [this] { m_controller->effacer(); }, this);
    m_effacer->setObjectName(QStringLiteral("effacer"));
    ligne->addWidget(m_effacer, 1);
    auto* droite = new QHBoxLayout;
    m_valider = new PrimaryButton(
        QStringLiteral("Valider"), [this] { lancerDetache(valider(), this); }, this);
    m_valider->setObjectName(QStringLiteral("valider"));
    droite->addWidget(m_valider, 1);
    // The indicator shares its row with "Valider", and afficher shows one or the other. The outer
    // row gives this pair a stretch of 2 against 1 for "Effacer".
    m_progression = indicateurProgression(this, QStringLiteral("validationEnCours"));
    droite->addWidget(m_progression, 0, Qt::AlignCenter);
    ligne->addLayout(droite, 2);
    disposition->addLayout(ligne);
    afficher();
}

void SignaturePadWidget::afficher()
{
    m_texteErreur->setVisible(m_erreur.has_value());
    m_texteErreur->setText(m_erreur.value_or(QString()));
    m_effacer->setEnabled(!m_enCours);
    m_valider->setVisible(!m_enCours);
    m_progression->setVisible(m_enCours);
}

QCoro::Task<> SignaturePadWidget::valider()
{
    // valider is public and can be called besides the click, so a call made while one is running
    // ends here and does not store the signature twice.
    if (m_enCours)
        co_return;
    if (m_controller->estVide()) {
        m_erreur = QStringLiteral("Signez avant de valider.");
        afficher();
        co_return;
    }
    QPointer<SignaturePadWidget> moi(this);
    // Set and drawn before the first wait, so that the buttons are already blocked when control
    // returns to the event loop.
    m_enCours = true;
    m_erreur.reset();
    afficher();
    const QByteArray png = m_controller->exporterPng();
    // An empty export does not return early: it goes on to the common end, where m_enCours is
    // reset and the error drawn.
    if (png.isEmpty()) {
        m_erreur = QStringLiteral("Erreur lors de la conversion de la signature.");
    } else {
        // A failure of either path is caught here so that the end of the method still runs and
        // "Valider" comes back. valider does not clear the drawing, so the user can try again with
        // it.
        try {
            if (m_onSignaturePng) {
                // The callback is copied into the coroutine because it may close the pad. Called
                // through the member, a lambda would lose its captures with the pad while its own
                // coroutine still runs.
                const auto rappel = m_onSignaturePng;
                co_await rappel(png);
            } else {
                co_await enregistrer(png);
            }
        } catch (...) {
            if (moi)
                m_erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
        }
    }
    if (!moi)
        co_return;
    m_enCours = false;
    afficher();
}

// The message needs a widget that outlives a closing dialog, hence the parent of the dialog's
// window. A dialog without a parent, or a window that is no dialog, gives the pad itself.
QWidget* SignaturePadWidget::ecranQuiReste()
{
    // A pad in a dialog: the dialog closes once the signature is stored, its opener stays.
    QWidget* fenetre = window();
    if (qobject_cast<QDialog*>(fenetre) && fenetre->parentWidget())
        return fenetre->parentWidget();
    return this;
}

// Stores the image through one of two branches, then calls the caller's callback. An exception
// leaves for valider, which shows it; the message and the callback are then skipped.
QCoro::Task<> SignaturePadWidget::enregistrer(QByteArray png)
{
    QPointer<SignaturePadWidget> moi(this);
    // The connection is read once, before the write. If an upload started online then fails, the
    // error goes to valider and the image is not put into the queue.
    const bool enLigne = m_conteneur.lire(estEnLigneProvider);
    const Horodatage maintenant = m_conteneur.lire(horlogeProvider)->maintenant();
    // Copied before the wait because it is called at the end even when the pad no longer exists.
    const std::function<void()> apres = m_onSignatureEnregistree;
    if (enLigne) {
        // With shop b1, collection c1 and document d1 the path passed is boutiques/b1/c1/d1.
        co_await ecrireSignature(
            contexteApplication().kit->stockage(),
            QStringLiteral("boutiques/%1/%2/%3").arg(m_boutiqueId, m_collectionCible, m_documentId), png,
            maintenant);
        // Shown before the callback runs, as the callback may close the dialog from which
        // ecranQuiReste finds its parent.
        if (moi)
            afficherMessage(ecranQuiReste(), QStringLiteral("Signature enregistrée."),
                            BarreMessage::Genre::Succes, 4000);
    } else {
        const QString appareil = AppareilIdService::identifiantOuInconnu();
        // The local shared pointer keeps the database alive until the operation is queued.
        const std::shared_ptr<AppDatabase> base = m_conteneur.lire(appDatabaseProvider);
        // The payload carries the time of the validation, not that of the later synchronisation,
        // and the same device id as the operation itself.
        co_await base->operationsEnAttenteDao().ajouterOperation(
            appareil, m_boutiqueId,
            payloadSignature(m_collectionCible, m_documentId, png, maintenant.millisecondes(), appareil),
            QStringLiteral("ajout_signature"));
        if (moi)
            afficherMessage(
                ecranQuiReste(),
                QStringLiteral("Signature enregistrée, sera synchronisée dès le retour de connexion."),
                BarreMessage::Genre::Succes, 4000);
    }
    if (apres)
        apres();
}
