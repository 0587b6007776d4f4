// The four operator dialogs of the administration home and their common run.

#include <QLabel>

#include "app/data/models/reseau/app_admin_monitoring.h"
#include "app/data/repositories/reseau/admin_monitoring_repository.h"
#include "app/data/repositories/reseau/reseau_repository.h"
#include "app/presentation/providers/reference/pays_providers.h"
#include "app/presentation/providers/reseau/admin_monitoring_repository_provider.h"
#include "app/presentation/providers/reseau/reseau_repository_provider.h"
#include "app/presentation/screens/reseau/admin_home_screen.h"
#include "app/presentation/screens/reseau/dialogue_retrait_correctif.h"
#include "app/presentation/screens/reseau/dialogues_reseau_admin.h"
#include "app/presentation/screens/reseau/textes_credit_boutique.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"

namespace
{

// The server's message, or the operation's default text when it gives none; "Erreur : " otherwise.
std::function<QString(std::exception_ptr)> echecAvecRepli(QString repli)
{
    // Captures the text by value because the returned function is called later, once the operation
    // has failed.
    return [repli](std::exception_ptr e) { return TextesCreditBoutique::messageEchec(e, repli); };
}

} // namespace

// Marks the screen busy, awaits the call, then reports either the error text or the success
// message before clearing the busy state. The parameters are taken by value, so they live in the
// coroutine frame for as long as the call is suspended.
QCoro::Task<> AdminHomeScreen::executerOperation(std::function<QCoro::Task<>()> appel,
                                                 QString succes,
                                                 std::function<QString(std::exception_ptr)> messageEchec)
{
    QPointer<AdminHomeScreen> moi(this);
    definirOccupe(true);
    // The exception is kept rather than reported inside the catch, so that success and failure
    // both pass the check on the screen's existence first.
    std::exception_ptr echec;
    try {
        co_await appel();
    } catch (...) {
        echec = std::current_exception();
    }
    // The screen can be destroyed while the call is pending; from then on its members must not be
    // touched.
    if (!moi)
        co_return;
    if (echec)
        definirErreur(messageEchec(echec));
    else
        afficherMessage(this, succes, BarreMessage::Genre::Succes);
    definirOccupe(false);
}

QCoro::Task<> AdminHomeScreen::_creerActeur()
{
    QPointer<AdminHomeScreen> moi(this);
    // The dialog is a child of the screen and goes away with it, so both are held by QPointer and
    // tested after the wait.
    QPointer<DialogueCreerActeur> dialogue(
        new DialogueCreerActeur(m_acteurs, conteneur().lire(paysActifsProvider), this));
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (!moi || !dialogue)
        co_return;
    // The actor is copied out while the dialog still exists. deleteLater() precedes the test on
    // the answer so that a cancelled dialog is freed as well.
    const NouvelActeurReseau acteur = dialogue->acteur();
    dialogue->deleteLater();
    if (reponse != QDialog::Accepted)
        co_return;
    // Cleared only once the dialog is accepted: cancelling leaves the previous error on display.
    m_erreurTexte.reset();
    m_erreur->hide();
    const std::shared_ptr<ReseauRepository> reseau = conteneur().lire(reseauRepositoryProvider);
    // A coroutine lambda reads its captures through the closure object, which therefore has to
    // outlive the suspension; executerOperation() holds a copy in its own parameter until the call
    // ends.
    const auto appel = [reseau, acteur]() -> QCoro::Task<> {
        co_await reseau->creerActeurAvecCompte(acteur);
    };
    const QString succes = QStringLiteral("Acteur créé avec succès.");
    co_await executerOperation(appel, succes, messageEchecCreationActeur);
}

QCoro::Task<> AdminHomeScreen::_crediterBonus()
{
    QPointer<AdminHomeScreen> moi(this);
    QPointer<DialogueCrediterBonus> dialogue(new DialogueCrediterBonus(m_acteurs, this));
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (!moi || !dialogue)
        co_return;
    const QString acteurId = dialogue->acteurId();
    const Nombre montant = dialogue->montant();
    const std::optional<QString> notes = dialogue->notes();
    dialogue->deleteLater();
    if (reponse != QDialog::Accepted)
        co_return;
    const std::shared_ptr<AdminMonitoringRepository> depot =
        conteneur().lire(adminMonitoringRepositoryProvider);
    // Carries copies of the values, since the dialog is already due for deletion when the call
    // runs.
    const auto appel = [depot, acteurId, montant, notes]() {
        return depot->enregistrerBonusSupraAdmin(acteurId, montant, notes);
    };
    const QString succes = QStringLiteral("Bonus crédité avec succès.");
    const auto messageEchec = echecAvecRepli(QStringLiteral("Erreur lors du crédit du bonus."));
    co_await executerOperation(appel, succes, messageEchec);
}

QCoro::Task<> AdminHomeScreen::_associerBoutiqueDealer()
{
    QPointer<AdminHomeScreen> moi(this);
    const std::shared_ptr<AdminMonitoringRepository> depot =
        conteneur().lire(adminMonitoringRepositoryProvider);
    // The shops are fetched before the dialog is built because its constructor takes them; the
    // operation therefore waits twice before the write and tests the screen after each wait.
    QList<AppBoutiqueParrainage> boutiques;
    try {
        boutiques = co_await depot->chargerBoutiquesParrainage();
    } catch (...) {
        co_return;
    }
    if (!moi)
        co_return;
    QPointer<DialogueAssocierBoutique> dialogue(new DialogueAssocierBoutique(boutiques, m_acteurs, this));
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (!moi || !dialogue)
        co_return;
    const QString boutiqueId = dialogue->boutiqueId();
    const QString dealerId = dialogue->dealerId();
    dialogue->deleteLater();
    if (reponse != QDialog::Accepted)
        co_return;
    const auto appel = [depot, boutiqueId, dealerId]() {
        return depot->modifierParrainBoutique(boutiqueId, dealerId);
    };
    const QString succes = QStringLiteral("Boutique associée avec succès.");
    const auto messageEchec = echecAvecRepli(QStringLiteral("Erreur lors de l'association."));
    co_await executerOperation(appel, succes, messageEchec);
}

QCoro::Task<> AdminHomeScreen::_retirerCorrectifAdmin()
{
    QPointer<AdminHomeScreen> moi(this);
    const std::shared_ptr<AdminMonitoringRepository> depot =
        conteneur().lire(adminMonitoringRepositoryProvider);
    // Handed to the dialog for its searches; it holds the repository rather than the screen, so a
    // search does not depend on the screen's members.
    const auto recherche = [depot](QString typeCible, QString texte) {
        return depot->rechercherCiblesCorrectif(typeCible, texte);
    };
    QPointer<DialogueRetraitCorrectif> dialogue(new DialogueRetraitCorrectif(recherche, this));
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (!moi || !dialogue)
        co_return;
    const QString cibleId = dialogue->cibleId();
    const QString typeCible = dialogue->typeCible();
    const Nombre montant = dialogue->montant();
    const QString typeSolde = dialogue->typeSolde();
    const QString notes = dialogue->notes();
    dialogue->deleteLater();
    // An answer other than Accepted ends here: the values read above are dropped and no withdrawal
    // is requested.
    if (reponse != QDialog::Accepted)
        co_return;
    const auto appel = [depot, cibleId, typeCible, montant, typeSolde, notes]() {
        return depot->retirerCorrectifAdmin(cibleId, typeCible, montant, typeSolde, notes);
    };
    const QString succes = QStringLiteral("Retrait correctif effectué avec succès.");
    const auto messageEchec = echecAvecRepli(QStringLiteral("Erreur lors du retrait correctif."));
    co_await executerOperation(appel, succes, messageEchec);
}
