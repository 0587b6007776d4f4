/*
 * Takes an export from a button to a saved file: exporter reads the rows, may ask for
 * confirmation, has the workbook written on a pool thread, uploads it and offers it for saving.
 * m_enCours is the state shared with the buttons: it holds the running export's key, disables them
 * all and is cleared at the end. The screen can be destroyed at any suspension, so the coroutine
 * then works from local copies and checks moi before touching the object.
 */
#include "app/presentation/widgets/exports/flux_export.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPromise>
#include <QPushButton>
#include <QThreadPool>

#include "app/core/services/exports/excel_generation_service.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "platform/cloud/stockage_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/dialogues.h"

namespace
{

// The workbook written on a worker of the global pool.
QFuture<QByteArray> ecrireClasseur(AppResultatExport resultat, const Horloge* horloge)
{
    // QPromise cannot be copied, so the worker's closure holds it through a shared pointer, which
    // keeps it alive until the task ends. finish() is reached after a failure too, since the
    // awaiting coroutine resumes once the future has finished.
    auto promesse = std::make_shared<QPromise<QByteArray>>();
    QFuture<QByteArray> futur = promesse->future();
    promesse->start();
    QThreadPool::globalInstance()->start([promesse, resultat = std::move(resultat), horloge] {
        try {
            promesse->addResult(
                ExcelGenerationService::genererFichierExcel(resultat.entetes(), resultat.lignes(), horloge));
        } catch (...) {
            promesse->setException(std::current_exception());
        }
        promesse->finish();
    });
    return futur;
}

} // namespace

const QString FluxExport::typeContenu =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");

FluxExport::FluxExport(Conteneur& conteneur, QWidget* ecran, DossierStockage dossier, QString messageVide)
    : QObject(ecran)
    , m_conteneur(conteneur)
    , m_ecran(ecran)
    , m_dossier(std::move(dossier))
    , m_messageVide(std::move(messageVide))
{
}

QWidget*
FluxExport::bouton(const QString& libelle, const QString& cle, std::function<void()> action, QWidget* parent)
{
    auto* bouton = new QPushButton(QStringLiteral("Exporter ") + libelle, parent);
    bouton->setObjectName(QStringLiteral("export_") + cle);
    bouton->setIcon(iconeApp(QStringLiteral("telecharger"), QColor(CouleursApp::secondaire)));
    bouton->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding: 10px 14px; border: 1.5px solid "
                       "%1; border-radius: 8px; color: %1; background: white; }"
                       "QPushButton:disabled { color: #9CA3AF; border-color: #D1D5DB; }")
            .arg(QColor(CouleursApp::secondaire).name()));
    bouton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* rangee = new QHBoxLayout(bouton);
    rangee->setContentsMargins(12, 0, 12, 0);
    QProgressBar* indicateur = indicateurProgression(bouton, QStringLiteral("progressionExport"), 18);
    indicateur->hide();
    rangee->addWidget(indicateur);
    rangee->addStretch();
    connect(bouton, &QPushButton::clicked, this, [this, action = std::move(action)] {
        // A button created during an export stays enabled until the next definirEnCours, so a
        // click on it has to be refused here.
        if (!m_enCours)
            action();
    });
    m_boutons.push_back({cle, bouton, indicateur});
    return bouton;
}

void FluxExport::definirEnCours(std::optional<QString> cle)
{
    m_enCours = std::move(cle);
    for (const Bouton& b : m_boutons) {
        // With nothing running, the empty optional equals no key: every button is enabled, with
        // its icon and no spinner. With one running, all are disabled and the matching one swaps
        // its icon for the spinner.
        const bool celuiCi = m_enCours == b.cle;
        b.bouton->setEnabled(!m_enCours);
        b.bouton->setIcon(celuiCi ? QIcon()
                                  : iconeApp(QStringLiteral("telecharger"), QColor(CouleursApp::secondaire)));
        b.indicateur->setVisible(celuiCi);
    }
    emit etatChange();
}

void FluxExport::definirMessage(std::optional<QString> message)
{
    m_message = std::move(message);
    emit etatChange();
}

QCoro::Task<> FluxExport::exporter(Operation operation, QString cle, QString cleFichier)
{
    QPointer<FluxExport> moi(this);
    QPointer<QWidget> ecran(m_ecran);
    // The container is held by reference and must outlive the export; the folder function and the
    // message are copied, because this object may be gone when they are used.
    Conteneur& conteneur = m_conteneur;
    const DossierStockage dossier = m_dossier;
    const QString messageVide = m_messageVide;
    // A QCoro task starts running as soon as it is called, so the buttons are disabled before the
    // first suspension.
    definirEnCours(cle);
    definirMessage(std::nullopt);
    std::optional<QString> message;
    try {
        QCoro::Task<AppResultatExport> lecture = operation();
        AppResultatExport resultat = co_await std::move(lecture);
        bool continuer = true;
        if (resultat.lignes().empty()) {
            message = messageVide;
            continuer = false;
        } else if (resultat.estVolumineux() && moi) {
            OptionsConfirmation question{
                .titre = QStringLiteral("Volume important"),
                .message = QStringLiteral("Cet export contient %1 lignes — cela peut générer un fichier "
                                          "volumineux. Voulez-vous continuer ?")
                               .arg(resultat.lignes().size()),
                .libelleConfirmer = QStringLiteral("Continuer"),
                .libelleAnnuler = QStringLiteral("Annuler")};
            QCoro::Task<bool> reponse = demanderConfirmation(ecran, std::move(question));
            continuer = co_await std::move(reponse);
        }
        if (continuer) {
            const Horloge* horloge = conteneur.lire(horlogeProvider);
            QFuture<QByteArray> ecriture = ecrireClasseur(std::move(resultat), horloge);
            const QByteArray octets = co_await ecriture;
            // The folder is asked for after the workbook is written, so its current value counts,
            // not the one at the click. Folder "d", 1000 ms and file key "ventes" give
            // "d/1000_ventes.xlsx". Without a folder the upload is skipped and the file is still
            // offered for saving.
            if (const std::optional<QString> dossierActuel = dossier()) {
                const QString chemin = QStringLiteral("%1/%2_%3.xlsx")
                                           .arg(*dossierActuel)
                                           .arg(horloge->maintenant().millisecondes())
                                           .arg(cleFichier);
                QCoro::Task<> envoi =
                    conteneur.lire(firebaseStorageProvider)->televerser(chemin, octets, typeContenu);
                co_await std::move(envoi);
            }
            QCoro::Task<std::optional<QString>> partage =
                partagerOctets(ecran, octets, cleFichier + QStringLiteral(".xlsx"));
            co_await std::move(partage);
        }
    } catch (...) {
        // co_await rethrows what the awaited step threw, the worker's exception included, so a
        // failure at any step ends up in this one message.
        message = QStringLiteral("Erreur lors de l'export : ") + descriptionEchec(std::current_exception());
    }
    if (!moi)
        co_return;
    // The message is set before the running state is cleared, so listeners of the last etatChange
    // see both final values. A refused confirmation also comes through here, without a message.
    if (message)
        definirMessage(std::move(message));
    definirEnCours(std::nullopt);
}
