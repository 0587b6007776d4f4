// The network home's operations: their dialogs, the common run and the reads the page starts itself.

#include <memory>

#include "app/core/session/deconnexion.h"
#include "app/data/repositories/reseau/reseau_repository.h"
#include "app/domain/pays/selection_pays.h"
#include "app/presentation/providers/reference/pays_providers.h"
#include "app/presentation/providers/reseau/reseau_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/forfaits/dialogue_conversion_wallet.h"
#include "app/presentation/screens/reseau/dialogue_crediter_boutique.h"
#include "app/presentation/screens/reseau/dialogue_transfert_credit_talvo.h"
#include "app/presentation/screens/reseau/dialogue_ventilation_frais.h"
#include "app/presentation/screens/reseau/dialogues_reseau_admin.h"
#include "app/presentation/screens/reseau/reseau_home_screen.h"
#include "app/presentation/screens/reseau/textes_credit_boutique.h"
#include "platform/economie/hierarchie_reseau.h"
#include "platform/router/routeur.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/erreur.h"
#include "platform/values/texte_erreur.h"

namespace
{

// Builds the failure-to-text function that executerOperation takes: messageEchec gets the
// exception together with repli, a text chosen by the operation. The lambda keeps its own copy of
// repli, since it is called after the awaited call has failed, when this function has long
// returned.
std::function<QString(std::exception_ptr)> echecAvecRepli(QString repli)
{
    return [repli](std::exception_ptr e) { return TextesCreditBoutique::messageEchec(e, repli); };
}

// Opens the dialog and gives it back once confirmed; none when it was cancelled or the view went away.
template <typename D> QCoro::Task<QPointer<D>> confirmer(QPointer<QWidget> vue, D* nouveau)
{
    // The QPointer turns null if the dialog is destroyed while it is awaited, for instance along
    // with its parent; a raw pointer would dangle after the co_await.
    QPointer<D> dialogue(nouveau);
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    // Tested before the dialog is touched again. Callers treat the empty pointer like a
    // cancellation and simply stop.
    if (!vue || !dialogue)
        co_return QPointer<D>();
    // Deletion waits for the event loop, so the dialog returned below is still alive when the
    // caller resumes. Callers must read their values from it at once, before they suspend again.
    dialogue->deleteLater();
    co_return reponse == QDialog::Accepted ? dialogue : QPointer<D>();
}

} // namespace

// Started once, by the constructor. The answer may come before a build has filled m_etat;
// afficher() then does nothing and the stored threshold appears with the first page.
QCoro::Task<> ReseauHomeScreen::lireSeuilMinimum()
{
    QPointer<ReseauHomeScreen> moi(this);
    const std::shared_ptr<ReseauRepository> reseau = conteneur().lire(reseauRepositoryProvider);
    std::optional<Nombre> seuil;
    try {
        seuil = co_await reseau->lireSeuilRetraitMinimum();
    } catch (...) {
        // A failed read leaves the line hidden.
    }
    if (!moi || !seuil)
        co_return;
    m_seuilMinimum = seuil;
    afficher();
}

// Marks the page busy, awaits appel, then shows the text it returned in the message bar or stores
// the translated failure in m_erreur, which ajouterReseau prints. Both functions are taken by
// value so that they live in the coroutine frame: appel wraps a lambda coroutine that reads its
// captures through the function object, which must therefore outlast the await.
QCoro::Task<> ReseauHomeScreen::executerOperation(std::function<QCoro::Task<QString>()> appel,
                                                  std::function<QString(std::exception_ptr)> messageEchec)
{
    QPointer<ReseauHomeScreen> moi(this);
    // Raised before the rebuild, so the new operation buttons are made disabled and the
    // operations' own guards refuse a second start.
    m_occupe = true;
    m_erreur.reset();
    afficher();
    QString succes;
    std::exception_ptr echec;
    try {
        succes = co_await appel();
    } catch (...) {
        // The exception is kept rather than reported here, because the page's members may be
        // touched only after the moi check below.
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec)
        m_erreur = messageEchec(echec);
    else
        afficherMessage(this, succes, BarreMessage::Genre::Succes);
    // Lowered on both outcomes and before the last rebuild; otherwise the buttons would be made
    // disabled again.
    m_occupe = false;
    afficher();
}

// Creates an actor of the type that typeEnfant() gives for the current one; without such a type no
// dialog opens.
QCoro::Task<> ReseauHomeScreen::_creerEnfant()
{
    if (!m_etat || m_occupe)
        co_return;
    const std::optional<QString> type = m_etat->acteur.typeEnfant();
    if (!type)
        co_return;
    const QString libelle = libellePosition(*type);
    QPointer<QWidget> vue(this);
    auto* nouveau = new DialogueCreerActeur(*type, libelle, conteneur().lire(paysActifsProvider), this);
    QPointer<DialogueCreerActeur> dialogue = co_await confirmer(vue, nouveau);
    if (!dialogue)
        co_return;
    NouvelActeurReseau acteur = dialogue->acteur();
    const QString code = dialogue->codePaysChoisi();
    const std::shared_ptr<ReseauRepository> reseau = conteneur().lire(reseauRepositoryProvider);
    // Read again after the dialog, so the country is settled against the list as it stands at
    // confirmation, not the one the dialog opened with.
    const QList<AppPays> pays = conteneur().lire(paysActifsProvider);
    // The country is resolved inside the call so that a missing one throws where executerOperation
    // catches it and is shown like a failed creation. The lambda is mutable because it completes
    // its own copy of acteur: country name and code set, parent id cleared.
    const auto appel = [reseau, acteur, pays, code, libelle]() mutable -> QCoro::Task<QString> {
        const std::optional<AppPays> effectif = paysEffectif(pays, code);
        if (!effectif)
            throw Erreur(QStringLiteral("Aucun pays disponible."));
        acteur.pays = effectif->nom;
        acteur.paysCode = effectif->code;
        acteur.parentId.reset();
        co_await reseau->creerActeurAvecCompte(acteur);
        co_return libelle + QStringLiteral(" créé avec succès.");
    };
    const std::function<QCoro::Task<QString>()> operation = appel;
    const std::function<QString(std::exception_ptr)> echec = messageEchecCreationActeur;
    co_await executerOperation(operation, echec);
}

// enfant is taken by value: the row that launched this can be rebuilt while the dialog is open,
// and the copy is needed afterwards for the transfer and its success text.
QCoro::Task<> ReseauHomeScreen::_transfererCreditTalvo(AppActeurReseau enfant)
{
    if (!m_etat || m_occupe)
        co_return;
    QPointer<QWidget> vue(this);
    auto* nouveau = new DialogueTransfertCreditTalvo(enfant.nom, m_etat->acteur.soldeCreditsTalvoEnc, this);
    QPointer<DialogueTransfertCreditTalvo> dialogue = co_await confirmer(vue, nouveau);
    if (!dialogue)
        co_return;
    const Nombre montant = dialogue->montant();
    const std::shared_ptr<ReseauRepository> reseau = conteneur().lire(reseauRepositoryProvider);
    const auto appel = [reseau, enfant, montant]() -> QCoro::Task<QString> {
        co_await reseau->transfererCreditTalvoReseau(enfant.id, montant);
        co_return QStringLiteral("Crédit Talvo transféré à ") + enfant.nom + QStringLiteral(".");
    };
    const std::function<QCoro::Task<QString>()> operation = appel;
    const std::function<QString(std::exception_ptr)> echec =
        echecAvecRepli(QStringLiteral("Erreur lors du transfert."));
    co_await executerOperation(operation, echec);
}

// Follows the same course as _transfererCreditTalvo but draws on the wallet. The dialog also gets
// frais.transfert, which is a default value if the fees had not loaded at the last build.
QCoro::Task<> ReseauHomeScreen::_crediterEnfant(AppActeurReseau enfant)
{
    if (!m_etat || m_occupe)
        co_return;
    const TextesVentilation textes{
        QStringLiteral("Créditer ") + enfant.nom, QStringLiteral("Montant net souhaité par ") + enfant.nom,
        QStringLiteral("Montant net reçu par ") + enfant.nom + QStringLiteral(" : ")};
    QPointer<QWidget> vue(this);
    auto* nouveau =
        new DialogueVentilationFrais(textes, m_etat->acteur.walletEnc, m_etat->frais.transfert, this);
    QPointer<DialogueVentilationFrais> dialogue = co_await confirmer(vue, nouveau);
    if (!dialogue)
        co_return;
    const Nombre montant = dialogue->montant();
    const std::shared_ptr<ReseauRepository> reseau = conteneur().lire(reseauRepositoryProvider);
    const auto appel = [reseau, enfant, montant]() -> QCoro::Task<QString> {
        co_await reseau->transfererWalletReseau(enfant.id, montant);
        co_return enfant.nom + QStringLiteral(" crédité avec succès.");
    };
    const std::function<QCoro::Task<QString>()> operation = appel;
    const std::function<QString(std::exception_ptr)> echec =
        echecAvecRepli(QStringLiteral("Erreur lors du transfert."));
    co_await executerOperation(operation, echec);
}

QCoro::Task<> ReseauHomeScreen::_convertirEnCreditTalvo()
{
    if (!m_etat || m_occupe)
        co_return;
    QPointer<QWidget> vue(this);
    auto* nouveau = new DialogueConversionWallet(m_etat->acteur.walletEnc, m_etat->bonus, this);
    QPointer<DialogueConversionWallet> dialogue = co_await confirmer(vue, nouveau);
    if (!dialogue)
        co_return;
    const Nombre montant = dialogue->montant();
    const std::shared_ptr<ReseauRepository> reseau = conteneur().lire(reseauRepositoryProvider);
    const auto appel = [reseau, montant]() -> QCoro::Task<QString> {
        // The success text uses the amounts of the reply, not the one typed: a totalCredite of 550
        // with a bonus of 50 is announced as 550 Talvo credited, 50 of them bonus.
        const ResultatConversion r = co_await reseau->convertirWalletEnCreditTalvo(montant);
        co_return QStringLiteral("Conversion réussie : ") + TextesCreditBoutique::entier(r.totalCredite) +
            QStringLiteral(" Talvo crédités (dont ") + TextesCreditBoutique::entier(r.bonus) +
            QStringLiteral(" de bonus).");
    };
    const std::function<QCoro::Task<QString>()> operation = appel;
    const std::function<QString(std::exception_ptr)> echec =
        echecAvecRepli(QStringLiteral("Erreur lors de la conversion."));
    co_await executerOperation(operation, echec);
}

QCoro::Task<> ReseauHomeScreen::_demanderRetrait()
{
    if (!m_etat || m_occupe)
        co_return;
    QPointer<QWidget> vue(this);
    auto* nouveau =
        new DialogueVentilationFrais(textesRetrait(), m_etat->acteur.walletEnc, m_etat->frais.retrait, this);
    QPointer<DialogueVentilationFrais> dialogue = co_await confirmer(vue, nouveau);
    if (!dialogue)
        co_return;
    const Nombre montant = dialogue->montant();
    const std::shared_ptr<ReseauRepository> reseau = conteneur().lire(reseauRepositoryProvider);
    const auto appel = [reseau, montant]() -> QCoro::Task<QString> {
        // Only the exact status "valide" is announced as validated at once; another status is
        // announced as waiting for validation.
        const QString statut = co_await reseau->demanderRetrait(montant);
        co_return statut == QLatin1String("valide")
            ? QStringLiteral("Retrait validé immédiatement.")
            : QStringLiteral("Retrait enregistré, en attente de validation.");
    };
    const std::function<QCoro::Task<QString>()> operation = appel;
    const std::function<QString(std::exception_ptr)> echec =
        echecAvecRepli(QStringLiteral("Erreur lors de la demande."));
    co_await executerOperation(operation, echec);
}

// Does not go through executerOperation: CreditBoutiqueReseau runs the operation, and the page
// turns busy when auConfirme is called, then reads the outcome at the end.
QCoro::Task<> ReseauHomeScreen::_crediterBoutique()
{
    if (!m_etat || m_occupe)
        co_return;
    QPointer<ReseauHomeScreen> moi(this);
    if (!m_creditBoutique)
        m_creditBoutique = std::make_shared<CreditBoutiqueReseau>(conteneur());
    // This second reference keeps the object alive across the await even if the page is destroyed
    // meanwhile.
    const std::shared_ptr<CreditBoutiqueReseau> credit = m_creditBoutique;
    const Nombre solde = m_etat->acteur.soldeCreditsTalvoEnc;
    const std::function<void()> auConfirme = [this] {
        m_occupe = true;
        m_erreur.reset();
        afficher();
    };
    QCoro::Task<IssueCreditBoutique> operation = credit->executer(this, solde, auConfirme);
    const IssueCreditBoutique issue = co_await std::move(operation);
    if (!moi || issue.genre == IssueCreditBoutique::Genre::Annule)
        co_return;
    if (issue.genre == IssueCreditBoutique::Genre::Echec)
        m_erreur = issue.message;
    m_occupe = false;
    afficher();
}

// Opens no dialog and reads no m_etat, so m_occupe is its only guard. The call's result is not
// used: the code shows once the actor's profile carries it in codeParrain, and until then
// ajouterParrainage keeps offering the button.
QCoro::Task<> ReseauHomeScreen::_genererCodeParrain()
{
    if (m_occupe)
        co_return;
    QPointer<ReseauHomeScreen> moi(this);
    m_occupe = true;
    m_erreur.reset();
    afficher();
    const std::shared_ptr<ReseauRepository> reseau = conteneur().lire(reseauRepositoryProvider);
    std::exception_ptr echec;
    try {
        co_await reseau->genererCodeParrainDealer();
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec)
        m_erreur = QStringLiteral("Erreur : ") + texteErreur(echec);
    m_occupe = false;
    afficher();
}

QCoro::Task<> ReseauHomeScreen::seDeconnecter()
{
    QPointer<ReseauHomeScreen> moi(this);
    Conteneur& c = conteneur();
    QCoro::Task<> deconnexion = deconnecterProprement(c);
    co_await std::move(deconnexion);
    // Goes to the login page only if this page still exists and is visible, so a page change made
    // during the sign-out is not overridden. The container reference is used only past that check.
    if (moi && moi->isVisible())
        c.lire(appRouterProvider)->go(QStringLiteral("/login"));
}
