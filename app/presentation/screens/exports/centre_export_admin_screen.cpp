/*
 * Shows operators a page of platform exports and everyone else a loading or refusal page, by
 * switching a three-page stack as the watched profile changes. The buttons come from a static
 * table: a click binds the current period and the repository to the row's operation and hands it
 * to FluxExport. FluxExport reports back through etatChange, on which the period selector and the
 * message line are refreshed. The constructor therefore creates the flow before the selector and
 * the buttons that receive it, and refreshes the state last.
 */
#include "app/presentation/screens/exports/centre_export_admin_screen.h"

#include <QLabel>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/providers/acces_operateur.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/exports/export_admin_repository.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/providers/exports/export_admin_repository_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/exports/elements_centre_export.h"
#include "app/presentation/widgets/exports/flux_export.h"
#include "app/presentation/widgets/money/selecteur_periode.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"

namespace
{

using Depot = std::shared_ptr<ExportAdminRepository>;

// One export button. groupe is matched by text with a card title, cle is the key given to both the
// button and the run, and cleFichier is the file's own key, which can differ: "frais" is stored
// under "frais_collectes".
struct Export {
    QString libelle;
    QString groupe;
    QString cle;
    QString cleFichier;
    // The signature is the same for all rows so the click handler needs no special case; the shops
    // and network rows ignore the two dates.
    std::function<QCoro::Task<AppResultatExport>(Depot, QDateTime, QDateTime)> operation;
};

// These texts serve both as card titles and as the rows' groupe, so a row whose group is not
// listed in construireGroupes gets no button.
const QString vue = QStringLiteral("Vue plateforme");
const QString finance = QStringLiteral("Finance plateforme");

const QList<Export>& tableExports()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const QList<Export> table{
        {QStringLiteral("les boutiques"), vue, QStringLiteral("boutiques"), QStringLiteral("boutiques"),
         [](Depot d, QDateTime, QDateTime) { return d->exporterBoutiques(); }},
        {QStringLiteral("le réseau"), vue, QStringLiteral("reseau"), QStringLiteral("reseau"),
         [](Depot d, QDateTime, QDateTime) { return d->exporterReseau(); }},
        {QStringLiteral("les commissions versées"), finance, QStringLiteral("commissions"),
         QStringLiteral("commissions_versees"),
         [](Depot d, QDateTime debut, QDateTime fin) { return d->exporterCommissions(debut, fin); }},
        {QStringLiteral("les frais collectés"), finance, QStringLiteral("frais"),
         QStringLiteral("frais_collectes"),
         [](Depot d, QDateTime debut, QDateTime fin) { return d->exporterFraisCollectes(debut, fin); }},
        {QStringLiteral("les retraits"), finance, QStringLiteral("retraits"), QStringLiteral("retraits"),
         [](Depot d, QDateTime debut, QDateTime fin) { return d->exporterRetraits(debut, fin); }},
        {QStringLiteral("les mouvements de crédit Talvo"), finance, QStringLiteral("mouvements_credit"),
         QStringLiteral("mouvements_credit_talvo"),
         [](Depot d, QDateTime debut, QDateTime fin) {
             return d->exporterMouvementsCreditTalvo(debut, fin);
         }},
    };
    return table;
}

} // namespace

CentreExportAdminScreen::CentreExportAdminScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("centreExportAdminScreen"));
    AppTheme::fondEcran(*this);
    // The clock is read once and the start derived from it, so both bounds come from the same
    // instant.
    m_fin = conteneur.lire(horlogeProvider)->maintenantDateTime();
    // 30 × 24 × 3600 is 2,592,000 seconds, a fixed elapsed time rather than 30 calendar days.
    m_debut = m_fin.addSecs(-30 * 24 * 3600);
    m_flux = new FluxExport(
        conteneur, this, []() -> std::optional<QString> { return QStringLiteral("plateforme/exports"); },
        QStringLiteral("Aucune donnée à exporter."));
    connect(m_flux, &FluxExport::etatChange, this, &CentreExportAdminScreen::actualiserEtat);

    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(0);
    disposition->addWidget(new BarreApplication(QStringLiteral("Centre d'export — Plateforme"), this));
    // The order of addition fixes the indices used below: 0 loading, 1 refusal, 2 exports.
    m_pages = new QStackedLayout;
    disposition->addLayout(m_pages, 1);
    m_pages->addWidget(pageChargement(this));
    auto* pageEtat = new QWidget(this);
    auto* colonneEtat = new QVBoxLayout(pageEtat);
    m_etat = texteCentreEcran(QString(), QStringLiteral("etatCentreExportAdmin"), pageEtat);
    colonneEtat->addWidget(m_etat);
    m_pages->addWidget(pageEtat);

    const ColonneDefilante zone = colonneDefilante(this, 24, 12);
    // The selector receives the addresses of the two bounds, so they must stay members that live
    // as long as it does; the click handlers read the same members.
    m_selecteur = ajouterPeriodeExport(conteneur, m_flux, &m_debut, &m_fin, zone.contenu, zone.colonne);
    m_message = ligneMessage(QStringLiteral("messageExport"), CouleursApp::erreur, zone.contenu);
    zone.colonne->addWidget(m_message);
    construireGroupes(zone.contenu, zone.colonne);
    zone.colonne->addStretch(1);
    m_pages->addWidget(zone.zone);

    partie([this](Lecteur& l) {
        const AccesOperateur acces = accesOperateur(l.watch(currentUserProfileProvider));
        if (acces.etat == AccesOperateur::Etat::Chargement) {
            m_pages->setCurrentIndex(0);
            return;
        }
        // A failed profile is refused like any other account.
        m_etat->setText(QStringLiteral("— Accès restreint —"));
        // The text set above does no harm for an operator, since page 1 is then not the current
        // one.
        m_pages->setCurrentIndex(acces.etat == AccesOperateur::Etat::Operateur ? 2 : 1);
    });
    // The first refresh is made by hand, as no etatChange has been received yet; it needs
    // m_selecteur and m_message to exist.
    actualiserEtat();
}

void CentreExportAdminScreen::construireGroupes(QWidget* contenu, QLayout* colonne)
{
    const QStringList groupes{vue, finance};
    // Only the first card, g == 0, starts open.
    for (qsizetype g = 0; g < groupes.size(); ++g) {
        QVBoxLayout* boutons = carteGroupeExport(int(g), groupes.at(g), g == 0, contenu, colonne);
        for (const Export& e : tableExports()) {
            if (e.groupe != groupes.at(g))
                continue;
            // The handler captures the row by value, so it does not depend on the loop variable.
            boutons->addWidget(m_flux->bouton(
                e.libelle, e.cle,
                [this, e] {
                    // Repository and bounds are copied at the click into the operation, so a later
                    // change of period cannot alter an export already started, and the shared
                    // pointer keeps the repository alive as long as the operation.
                    const Depot depot = conteneur().lire(exportAdminRepositoryProvider);
                    const QDateTime debut = m_debut;
                    const QDateTime fin = m_fin;
                    const auto operation = [depot, debut, fin, e] { return e.operation(depot, debut, fin); };
                    lancerDetache(m_flux->exporter(operation, e.cle, e.cleFichier), this);
                },
                boutons->parentWidget()));
        }
    }
}

void CentreExportAdminScreen::actualiserEtat()
{
    // The period is locked while an export runs and unlocked by the refresh that follows its end.
    m_selecteur->definirActif(!m_flux->enCours());
    definirMessage(m_message, m_flux->message());
}
