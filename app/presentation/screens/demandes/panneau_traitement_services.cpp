/*
 * Draws the services part of the request panel and runs the actions started from it: checking that
 * the requested services are still available, creating an appointment, and attaching a new or
 * existing one to the request. sectionServices lays out one card per service line, and
 * carteService decides from the panel's members which actions a card offers. The coroutines feed
 * those members or open forms, and both ways of obtaining an appointment end in rattacherRdv. The
 * panel may be destroyed during a wait, so coroutines that use it afterwards test a QPointer
 * first.
 */
#include <cmath>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/repositories/demandes/demandes_catalogue_repository.h"
#include "app/core/utils/demandes/demande_formats.h"
#include "app/data/models/demandes/rdv_prefill_demande_catalogue.h"
#include "app/presentation/providers/demandes/demandes_catalogue_repository_provider.h"
#include "app/presentation/screens/agenda/create_rdv_screen.h"
#include "app/presentation/screens/demandes/panneau_traitement.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"

namespace
{

// Ids keep the order of the lines, and two lines for the same article yield that id twice. An
// empty result is what lets verifierServices skip the check.
QStringList articlesDe(const QList<AppLigneDemande>& lignes)
{
    QStringList ids;
    for (const AppLigneDemande& ligne : lignes)
        ids.append(ligne.articleId);
    return ids;
}

// Rounds the quantity up to whole appointments with a floor of one: 2.5 gives 3, 2 gives 2, and 0
// gives 1. carteService therefore has a target of at least one appointment for each line.
int rdvRequis(double quantite)
{
    return std::max(1, static_cast<int>(std::ceil(quantite)));
}

// Takes the pending read by value so that the coroutine frame owns it across the wait. Nothing is
// caught here, so a failed read is rethrown to whoever awaits the converted list.
QCoro::Task<QList<EntreeRattachable>> entreesRdv(QCoro::Task<QList<RdvRattachable>> lecture)
{
    const QList<RdvRattachable> rdvs = co_await std::move(lecture);
    QList<EntreeRattachable> entrees;
    for (const RdvRattachable& rdv : rdvs)
        entrees.append({rdv.id, DemandeFormats::dateHeure(rdv.dateHeure), rdv.nomService});
    co_return entrees;
}

} // namespace

void PanneauTraitement::sectionServices(QWidget* page, QVBoxLayout* colonne)
{
    colonne->addWidget(lignePanneau(QStringLiteral("Services"), page, AppTextStyles::sousTitre()));
    // Both planning and attaching need a client id, so without one the section ends at this hint
    // and draws no service card.
    if (!m_clientId) {
        colonne->addWidget(lignePanneau(QStringLiteral("Reliez d'abord une fiche client à la demande."), page,
                                        AppTextStyles::texteCourant(), QStringLiteral("servicesSansClient")));
        return;
    }
    // A failed check does not end the section: the cards still follow, using whatever answers
    // m_servicesDispo holds from an earlier check.
    if (m_echecServices) {
        colonne->addWidget(erreurPanneau(
            QStringLiteral("Impossible de vérifier les services pour le moment (connexion requise)."), page,
            QStringLiteral("echecServices")));
        QPushButton* reessayer =
            boutonTextePanneau(QStringLiteral("Réessayer"), QStringLiteral("reessayerServices"), page);
        connect(reessayer, &QPushButton::clicked, this, [this] { lancerDetache(verifierServices(), this); });
        colonne->addWidget(reessayer, 0, Qt::AlignLeft);
    }
    for (const AppLigneDemande& ligne : lignesDeType(QStringLiteral("service")))
        carteService(page, colonne, ligne);
    // Here the appointment already exists and only its link to the request is missing. The retry
    // goes straight to rattacherRdv with the stored ids, because going through planifierRdv would
    // open the form again and could create a second appointment.
    if (m_rdvEnAttente) {
        colonne->addWidget(boiteAmbre(
            QStringLiteral("Le RDV est créé mais pas encore rattaché à la demande.") +
                (m_rdvEnAttente->erreur ? QStringLiteral("\n") + *m_rdvEnAttente->erreur : QString()),
            QStringLiteral("rdvEnAttente"), page));
        QPushButton* reessayer = boutonPanneau(m_occupe ? QStringLiteral("Rattachement...")
                                                        : QStringLiteral("Réessayer le rattachement"),
                                               QStringLiteral("reessayerRattachementRdv"), page);
        reessayer->setEnabled(!m_occupe);
        connect(reessayer, &QPushButton::clicked, this,
                [this] { lancerDetache(rattacherRdv(m_rdvEnAttente->id, m_rdvEnAttente->articleId), this); });
        colonne->addWidget(reessayer, 0, Qt::AlignLeft);
    }
}

// Builds one card from the top down and stops early when availability is unknown or negative, so
// the action buttons exist only for a service confirmed as available.
void PanneauTraitement::carteService(QWidget* page, QVBoxLayout* colonne, const AppLigneDemande& ligne)
{
    auto* carte = new QFrame(page);
    carte->setObjectName(QStringLiteral("carteService"));
    carte->setFrameShape(QFrame::StyledPanel);
    auto* contenu = new QVBoxLayout(carte);
    // Progress is counted from the elements already linked to the request, matching both the type
    // and the article. Two lines with the same article therefore show the same count.
    int planifies = 0;
    for (const AppElementConversion& e : m_elements)
        if (e.type == QLatin1String("rdv") && e.articleId == ligne.articleId)
            ++planifies;
    const int requis = rdvRequis(ligne.quantite);
    contenu->addWidget(lignePanneau(ligne.nom, carte, AppTextStyles::sousTitre()));
    contenu->addWidget(lignePanneau(QStringLiteral("×") + texteQuantite(ligne.quantite), carte));
    // The plural follows the required number, not the planned one: 0 of 1 reads "0/1 planifié" and
    // 1 of 3 reads "1/3 planifiés".
    contenu->addWidget(
        lignePanneau(QStringLiteral("%1/%2").arg(planifies).arg(requis) +
                         (requis == 1 ? QStringLiteral(" planifié") : QStringLiteral(" planifiés")),
                     carte, AppTextStyles::texteCourant(), QStringLiteral("comptePlanifies")));
    // Three outcomes are kept apart: true, false, and no value when no check has succeeded or the
    // result lacks this article. Reading the hash directly would turn a missing article into false
    // and show it as unavailable.
    const std::optional<bool> disponible = m_servicesDispo && m_servicesDispo->contains(ligne.articleId)
                                               ? std::optional(m_servicesDispo->value(ligne.articleId))
                                               : std::nullopt;
    // The card joins the column before the early returns below, so it is visible in every case;
    // later widgets are added to its own layout.
    colonne->addWidget(carte);
    if (!disponible) {
        contenu->addWidget(lignePanneau(m_verificationServices ? QStringLiteral("Vérification du service...")
                                                               : QStringLiteral("Service non vérifié."),
                                        carte, AppTextStyles::texteLeger(),
                                        QStringLiteral("serviceNonVerifie")));
        return;
    }
    if (!*disponible) {
        contenu->addWidget(erreurPanneau(
            QStringLiteral("Indisponible : ce service n'existe plus ou n'est plus actif dans votre "
                           "catalogue. Aucun RDV ne peut être planifié pour lui."),
            carte, QStringLiteral("serviceIndisponible")));
        return;
    }
    // The first matching reason wins, so a user lacking the permission sees that message even when
    // offline. With 2 required and 2 planned, the last case applies and the button is disabled.
    std::optional<QString> raison;
    if (!m_permissionRdv)
        raison = QStringLiteral("Il faut la permission « Créer / gérer un RDV ».");
    else if (!m_enLigne)
        raison = QStringLiteral("Connexion requise.");
    else if (planifies >= requis)
        raison = QStringLiteral("Tout est planifié.");
    QPushButton* planifier =
        boutonPanneau(QStringLiteral("Planifier un RDV"), QStringLiteral("planifierRdv"), carte);
    planifier->setEnabled(!raison && !m_occupe && rienEnAttente());
    // The line is captured by copy because the click comes long after the reference received by
    // this method has stopped being valid.
    connect(planifier, &QPushButton::clicked, this,
            [this, ligne] { lancerDetache(planifierRdv(ligne), this); });
    contenu->addWidget(planifier, 0, Qt::AlignLeft);
    if (raison)
        contenu->addWidget(
            lignePanneau(*raison, carte, AppTextStyles::texteLeger(), QStringLiteral("raisonPlanification")));
    // Attaching an existing appointment does not depend on the planned count, so this button stays
    // usable when everything is already planned.
    if (m_permissionRdv && m_enLigne) {
        QPushButton* existant = boutonTextePanneau(QStringLiteral("Rattacher un RDV déjà créé"),
                                                   QStringLiteral("rattacherRdvExistant"), carte);
        existant->setEnabled(!m_occupe && rienEnAttente());
        connect(existant, &QPushButton::clicked, this,
                [this, ligne] { lancerDetache(rattacherRdvExistant(ligne), this); });
        contenu->addWidget(existant, 0, Qt::AlignLeft);
    }
}

// Asks the repository about all service lines in one call and redraws the panel twice: once to
// show the check in progress, once with its outcome.
QCoro::Task<> PanneauTraitement::verifierServices()
{
    const QStringList articles = articlesDe(lignesDeType(QStringLiteral("service")));
    if (articles.isEmpty())
        co_return;
    QPointer<PanneauTraitement> moi(this);
    // These flags must be set before construire() so that cards without an answer read
    // "Vérification du service..." and the earlier error disappears. Previous answers are left in
    // place during the wait.
    m_verificationServices = true;
    m_echecServices = false;
    construire();
    std::optional<QHash<QString, bool>> resultat;
    // The handler is empty because failure is recognised below by resultat still having no value.
    // This also covers an exception thrown while obtaining the repository or starting the read.
    try {
        auto depot = conteneur().lire(demandesCatalogueRepositoryProvider);
        QCoro::Task<QHash<QString, bool>> lecture =
            depot->verifierServicesDisponibles(articles, m_boutiqueId);
        resultat = co_await std::move(lecture);
    } catch (const std::exception&) {
    }
    if (!moi)
        co_return;
    m_verificationServices = false;
    if (resultat)
        m_servicesDispo = resultat;
    else
        m_echecServices = true;
    construire();
}

// Opens the appointment form prefilled with the article, the client and the requested date, then
// attaches the appointment whose id comes back. The line is taken by value since it is needed
// again after the wait.
QCoro::Task<> PanneauTraitement::planifierRdv(AppLigneDemande ligne)
{
    if (!m_clientId)
        co_return;
    QPointer<PanneauTraitement> moi(this);
    const RdvPrefillDemandeCatalogue prefill{ligne.articleId, *m_clientId, m_demande.dateHeureSouhaitee};
    QCoro::Task<std::optional<QString>> formulaire =
        ouvrirFormulaire(QStringLiteral("/rdv/nouveau"), std::any(prefill), &CreateRdvScreen::rdvCree);
    const std::optional<QString> id = co_await std::move(formulaire);
    // No id means no appointment to attach, so the request is left as it was.
    if (!moi || !id)
        co_return;
    co_await rattacherRdv(*id, ligne.articleId);
}

// Lets the user pick an appointment, asks for confirmation, then attaches it. Giving up at either
// step ends the coroutine before anything is linked.
QCoro::Task<> PanneauTraitement::rattacherRdvExistant(AppLigneDemande ligne)
{
    if (!m_clientId)
        co_return;
    QPointer<PanneauTraitement> moi(this);
    auto depot = conteneur().lire(demandesCatalogueRepositoryProvider);
    QCoro::Task<QList<EntreeRattachable>> liste = entreesRdv(depot->listerRdvRattachables(
        m_boutiqueId, *m_clientId, idsElements(QStringLiteral("rdv")), ligne.articleId));
    QCoro::Task<std::optional<EntreeRattachable>> choix = choisirRattachable(
        this, QStringLiteral("Rattacher un RDV déjà créé"), std::move(liste),
        QStringLiteral("Impossible de charger les rendez-vous. Connexion requise : réessayez plus tard."),
        QStringLiteral("Aucun rendez-vous à rattacher pour ce client et ce service."));
    const std::optional<EntreeRattachable> rdv = co_await std::move(choix);
    if (!moi || !rdv)
        co_return;
    OptionsConfirmation question;
    question.titre = QStringLiteral("Rattacher ce rendez-vous à la demande ?");
    question.message = rdv->titre;
    question.libelleConfirmer = QStringLiteral("Rattacher");
    question.libelleAnnuler = QStringLiteral("Annuler");
    const bool rattache = co_await demanderConfirmation(this, std::move(question));
    // The panel has to be tested again here because the confirmation is a second wait, during
    // which it may have been destroyed.
    if (!moi || !rattache)
        co_return;
    co_await rattacherRdv(rdv->id, ligne.articleId);
}

// Common end of planning, choosing and retrying: it pairs the appointment with its article under
// the type "rdv", the same type and article that carteService counts. The strings are taken by
// value so they do not depend on panel members that may change meanwhile.
QCoro::Task<> PanneauTraitement::rattacherRdv(QString rdvId, QString articleId)
{
    const AppElementConversion element{QStringLiteral("rdv"), rdvId, articleId};
    co_await rattacher(element);
}
