/*
 * Draws the report part of the dashboard and runs the production of the PDF, either stored then
 * printed, or shared. Both buttons end in produireRapport, which raises m_rapportEnCours, redraws,
 * waits for _construireRapport, delivers the bytes, then lowers the flag and redraws. That flag
 * decides whether ajouterRapport lays out the buttons or a progress indicator. The error goes to
 * m_erreur, the same field a load of the figures uses.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/data/repositories/documents/stockage_pdf.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/screens/money/tableau_bord_financier_screen.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/impression_pdf.h"
#include "platform/values/texte_erreur.h"

void TableauBordFinancierScreen::ajouterRapport(QVBoxLayout* colonne, QWidget* parent)
{
    colonne->addWidget(texteEcran(QStringLiteral("Rapport PDF"), QStringLiteral("titreRapport"),
                                  AppTextStyles::sousTitre(), parent));
    // While a report is being made the indicator takes the place of both buttons, so there is
    // nothing to click a second time.
    if (m_rapportEnCours) {
        colonne->addWidget(indicateurProgression(parent, QStringLiteral("indicateurRapport")), 0,
                           Qt::AlignHCenter);
        return;
    }
    auto* ligne = new QHBoxLayout;
    auto* generer = new PrimaryButton(
        QStringLiteral("Générer le rapport PDF"), [this] { lancerDetache(_genererEtOuvrirRapport(), this); },
        parent);
    generer->setObjectName(QStringLiteral("boutonRapport"));
    ligne->addWidget(generer, 1);
    auto* partager = new QToolButton(parent);
    partager->setObjectName(QStringLiteral("boutonPartagerRapport"));
    partager->setToolTip(QStringLiteral("Partager"));
    partager->setIcon(iconeApp(QStringLiteral("lien_externe"), QColor(CouleursApp::primaire)));
    partager->setAutoRaise(true);
    connect(partager, &QToolButton::clicked, this,
            [this] { lancerDetache(_genererEtPartagerRapport(), this); });
    ligne->addWidget(partager);
    colonne->addLayout(ligne);
}

QCoro::Task<> TableauBordFinancierScreen::_genererEtOuvrirRapport()
{
    QCoro::Task<> production = produireRapport(true);
    co_await std::move(production);
}

QCoro::Task<> TableauBordFinancierScreen::_genererEtPartagerRapport()
{
    QCoro::Task<> production = produireRapport(false);
    co_await std::move(production);
}

QCoro::Task<> TableauBordFinancierScreen::produireRapport(bool stocker)
{
    // Without a shop there is no path to store under, and a second call during a production is
    // dropped.
    if (!m_boutique || m_rapportEnCours)
        co_return;
    // Turns null when the screen is destroyed during a co_await; members may be touched after a
    // wait only once it has been checked.
    QPointer<TableauBordFinancierScreen> moi(this);
    // Copied so that the figures and the storage path stay with one shop even if m_boutique
    // changes during the wait.
    const QString boutique = *m_boutique;
    StockageCloud* stockage = conteneur().lire(firebaseStorageProvider);
    // The time of the request names the stored file: 1740787200000 gives
    // "…/rapports_financiers/1740787200000.pdf".
    const qint64 ms = conteneur().lire(horlogeProvider)->maintenantDateTime().toMSecsSinceEpoch();
    m_rapportEnCours = true;
    m_erreur.reset();
    afficher();
    std::optional<QString> erreur;
    try {
        QCoro::Task<QByteArray> construction = _construireRapport(boutique);
        const QByteArray pdf = co_await std::move(construction);
        if (stocker) {
            const QString chemin =
                QStringLiteral("boutiques/%1/rapports_financiers/%2.pdf").arg(boutique).arg(ms);
            QCoro::Task<QString> envoi = stockerPdf(stockage, chemin, pdf);
            co_await std::move(envoi);
            // The upload needs no screen, but the print does, so it is skipped once the screen is
            // closed.
            if (moi) {
                QCoro::Task<bool> impression = imprimerPdf(moi, pdf, QStringLiteral("Rapport financier"));
                co_await std::move(impression);
            }
        } else {
            QCoro::Task<std::optional<QString>> partage =
                partagerOctets(moi, pdf, QStringLiteral("rapport_financier.pdf"));
            co_await std::move(partage);
        }
    } catch (...) {
        // Kept in a local because the screen may be gone by now.
        erreur = (stocker ? QStringLiteral("Erreur lors de la génération du rapport : ")
                          : QStringLiteral("Erreur lors du partage : ")) +
                 texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    m_rapportEnCours = false;
    // Written only on failure, so that a load error set in the meantime is not wiped.
    if (erreur)
        m_erreur = erreur;
    afficher();
}
