/*
 * Shows one service job and lets the user open its sale, link expenses to it and close it. The
 * constructor gives the base class its texts, names and permission, adds the heading, sale button
 * and notes, and hands over the closing action. suivreDocument stores the job it receives in
 * m_prestation and redraws; etatDocument and afficherDocument read that same field to give the
 * state and fill the labels. Linking and closing go through the repositories and do not change
 * m_prestation themselves.
 */
#include "app/presentation/screens/agenda/prestation_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/agenda/prestation_repository.h"
#include "app/core/repositories/money/charge_repository.h"
#include "app/presentation/providers/agenda/prestation_repository_provider.h"
#include "app/presentation/providers/money/charge_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/agenda/elements_prestations.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"

PrestationDetailScreen::PrestationDetailScreen(Conteneur& conteneur, QString prestationId, QWidget* parent)
    : EcranDetailDepenses(conteneur,
                          std::move(prestationId),
                          {QStringLiteral("prestationDetailScreen"),
                           QStringLiteral("Détail de la prestation"),
                           QStringLiteral("Prestation introuvable."), QStringLiteral("prestation"),
                           DialogueNouvelleDepense::Pour::prestation, QStringLiteral("services_rdv"),
                           QStringLiteral("gerer_prestations"), QStringLiteral("/prestations/%1/analyse"),
                           QStringLiteral("Clôturer la prestation"), QStringLiteral("cloturerPrestation"),
                           QStringLiteral("Prestation clôturée avec succès.")},
                          parent)
{
    QWidget* contenu = corps();
    auto* entete = new QWidget(contenu);
    auto* rangee = new QHBoxLayout(entete);
    rangee->setContentsMargins(0, 0, 0, 0);
    auto* titre = new QLabel(QStringLiteral("Prestation"), entete);
    appliquerStyleTexte(titre, AppTextStyles::titre());
    rangee->addWidget(titre);
    // Built with empty text and a provisional colour; afficherDocument sets both from the stored
    // status once the job is there.
    m_statut = pastilleCarte(QString(), QStringLiteral("statutPrestation"), 0xFFF2B705, entete);
    rangee->addWidget(m_statut);
    rangee->addStretch(1);
    colonne()->addWidget(entete);
    auto* vente = new SecondaryButton(
        QStringLiteral("Voir la vente liée"),
        [this] {
            // The button exists before the first job arrives, so a click until then does nothing.
            // The call is written this->conteneur() because the constructor parameter of the same
            // name hides the method.
            if (m_prestation)
                this->conteneur()
                    .lire(appRouterProvider)
                    ->push(QStringLiteral("/vente/") + m_prestation->venteId);
        },
        contenu);
    vente->setObjectName(QStringLiteral("voirVente"));
    colonne()->addWidget(vente);
    m_notes = ligne(QStringLiteral("notesPrestation"), contenu);
    colonne()->addWidget(m_notes);
    // The closing is a coroutine while the callback is a plain function, so it is started detached
    // with this screen as its owner.
    demarrer([this] { lancerDetache(_confirmerCloture(), this); });
}

PrestationDetailScreen::~PrestationDetailScreen() = default;

// Follows the job in the given shop and returns the subscription to the base class, which receives
// its ownership. An empty value is stored too, so a job that disappears makes etatDocument return
// nothing. Errors of the stream are ignored and leave the last job in place.
Abonnement PrestationDetailScreen::suivreDocument(const QString& boutiqueId)
{
    QPointer<PrestationDetailScreen> moi(this);
    return conteneur()
        .lire(prestationRepositoryProvider)
        ->ecouterPrestationUnique(boutiqueId, documentId())
        .ecouter(
            [moi](const std::optional<AppPrestation>& prestation) {
                // The callback holds a QPointer and not this, since a value could still arrive
                // after the screen is destroyed.
                if (!moi)
                    return;
                moi->m_prestation = prestation;
                moi->afficher();
            },
            [](std::exception_ptr) {});
}

std::optional<EcranDetailDepenses::Etat> PrestationDetailScreen::etatDocument() const
{
    // No value stands for "no job at hand", whether none has arrived yet or the stream has
    // reported none.
    if (!m_prestation)
        return std::nullopt;
    return Etat{m_prestation->estEnCours(), m_prestation->estTerminee()};
}

// Requires m_prestation to hold a job, as it is dereferenced without a test; etatDocument
// returning a value is the sign that it does.
void PrestationDetailScreen::afficherDocument()
{
    const AppPrestation& p = *m_prestation;
    colorerStatut(m_statut, p.statut, couleurStatutPrestation(p.statut));
    const QString notes = p.notes.value_or(QString());
    // Missing notes and empty notes are treated alike: the label is hidden and takes no room in
    // the column.
    m_notes->setVisible(!notes.isEmpty());
    m_notes->setText(notes);
}

// Returns the repository's task without awaiting it, so this is no coroutine and a failure reaches
// whoever awaits the result.
QCoro::Task<> PrestationDetailScreen::lierDepense(QString uid, QString boutiqueId, AppCharge depense)
{
    const std::shared_ptr<ChargeRepository> depot = conteneur().lire(chargeRepositoryProvider);
    return depot->lierChargeADocument(uid, boutiqueId, depense.id, documentId(), QStringLiteral("prestation"),
                                      false);
}

// Asks for confirmation, then leaves the closing to executerCloture of the base class. Nothing is
// written if the screen is busy, no shop is active, the user declines or the screen is gone by the
// time of the answer.
QCoro::Task<> PrestationDetailScreen::_confirmerCloture()
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (occupe() || !boutique)
        co_return;
    QPointer<PrestationDetailScreen> moi(this);
    OptionsConfirmation options{
        QStringLiteral("Clôturer la prestation ?"),
        QStringLiteral("Cette action est irréversible. Le total des dépenses sera figé."),
        QStringLiteral("Clôturer"), QStringLiteral("Non")};
    QCoro::Task<bool> question = demanderConfirmation(this, std::move(options));
    const bool confirme = co_await std::move(question);
    if (!moi || !confirme)
        co_return;
    const std::shared_ptr<PrestationRepository> depot = conteneur().lire(prestationRepositoryProvider);
    // The lambda owns copies of the repository pointer, the shop and the job id, so it reads
    // nothing from the screen when it is called.
    QCoro::Task<> cloture = executerCloture(
        [depot, boutique = *boutique, id = documentId()] { return depot->cloturerPrestation(boutique, id); });
    co_await std::move(cloture);
}
