// The linked expenses of the quick stock entry.
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/utils/texte_sans_decimales.h"
#include "app/data/repositories/charge_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/charge_repository_provider.h"
#include "app/presentation/screens/create_entree_rapide_screen.h"
#include "app/presentation/screens/elements_operations_stock.h"
#include "app/presentation/screens/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/boutons_app.h"
#include "app/presentation/widgets/dialogues_depenses.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"

// Rebuilds the total and the rows from m_depenses. Call it after every change to that list: each
// row keeps the index it was built with, and the total is not updated anywhere else in these
// methods.
void CreateEntreeRapideScreen::afficherDepenses()
{
    double total = 0;
    // Summed afresh on each call instead of being kept up to date: amounts of 1500 and 250 give
    // 1750, and removing the second gives 1500 again.
    for (const DepenseLiee& d : m_depenses)
        total += d.montant.versReel();
    m_totalDepenses->setText(QStringLiteral("Dépenses associées : ") + texteSansDecimales(total));
    // Later: a row's own remove button may be the caller.
    for (QWidget* ligne : m_listeDepenses->findChildren<QWidget*>(QStringLiteral("ligneDepense"),
                                                                  Qt::FindDirectChildrenOnly)) {
        // deleteLater keeps the old row alive until the event loop runs again. Without its name it
        // is no longer found by the search above or mistaken for one of the new rows, and hiding
        // it takes it off the screen at once.
        ligne->setObjectName(QString());
        ligne->hide();
        ligne->deleteLater();
    }
    // The cast is unchecked: the list widget must have been given a QVBoxLayout.
    auto* liste = static_cast<QVBoxLayout*>(m_listeDepenses->layout());
    for (int i = 0; i < m_depenses.size(); ++i) {
        const DepenseLiee& d = m_depenses[i];
        auto* ligne = new QWidget(m_listeDepenses);
        ligne->setObjectName(QStringLiteral("ligneDepense"));
        auto* rangee = new QHBoxLayout(ligne);
        rangee->setContentsMargins(0, 0, 0, 0);
        auto* libelle =
            new QLabel(d.libelle + QStringLiteral(" — ") + texteSansDecimales(d.montant.versReel()), ligne);
        libelle->setObjectName(QStringLiteral("libelleDepense"));
        appliquerStyleTexte(libelle, AppTextStyles::texteCourant());
        rangee->addWidget(libelle, 1);
        auto* retirer = new QPushButton(QStringLiteral("✕"), ligne);
        retirer->setObjectName(QStringLiteral("retirerDepense"));
        retirer->setToolTip(QStringLiteral("Retirer"));
        retirer->setFlat(true);
        // The sending state is read when the row is built, so a change of m_envoiEnCours shows
        // here only after another call of this method.
        retirer->setEnabled(!m_envoiEnCours);
        // Capturing the index works because a removal rebuilds all rows: taking out index 0 of
        // three leaves two, numbered 0 and 1 again. The range test covers a click on a row whose
        // index no longer exists.
        connect(retirer, &QPushButton::clicked, this, [this, i] {
            if (i < m_depenses.size())
                m_depenses.removeAt(i);
            afficherDepenses();
        });
        rangee->addWidget(retirer);
        liste->addWidget(ligne);
    }
}

// Asks whether to create an expense or link an existing one, then hands over to the matching
// method. The shop and the user are read before the dialog opens, so the choice applies to the
// shop that was active at that moment.
QCoro::Task<> CreateEntreeRapideScreen::_ouvrirDialogueAssocierDepense()
{
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    const std::optional<UtilisateurCloud> utilisateur = c.lire(firebaseAuthProvider)->utilisateurActuel();
    if (!boutique || !utilisateur)
        co_return;
    QPointer<CreateEntreeRapideScreen> moi(this);
    // The dialog is a child of the screen and disappears with it, hence a guarded pointer for
    // each, tested separately after the wait.
    QPointer<DialogueAssocierDepense> dialogue = new DialogueAssocierDepense(this);
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (dialogue)
        dialogue->deleteLater();
    if (!moi)
        co_return;
    if (reponse == DialogueAssocierDepense::nouvelleDepense)
        co_await _ouvrirDialogueNouvelleDepense(*boutique, utilisateur->uid);
    else if (reponse == DialogueAssocierDepense::depenseExistante)
        co_await _ouvrirDialogueLierExistante(*boutique);
}

// Creates an expense, then finds it again in the shop's list to link it. The parameters are taken
// by value because the coroutine uses them after its first suspension, when a reference could
// point to something already gone.
QCoro::Task<> CreateEntreeRapideScreen::_ouvrirDialogueNouvelleDepense(QString boutiqueId, QString uid)
{
    QPointer<CreateEntreeRapideScreen> moi(this);
    Conteneur& c = conteneur();
    QPointer<DialogueNouvelleDepense> dialogue = new DialogueNouvelleDepense(c, boutiqueId, uid, this);
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (!moi || !dialogue)
        co_return;
    // The entries are copied out before the dialog is released, because the code below suspends
    // and the dialog may be deleted meanwhile.
    const QString libelle = dialogue->libelle();
    const Nombre montant = dialogue->montant();
    const QString categorie = dialogue->categorie();
    dialogue->deleteLater();
    if (reponse != QDialog::Accepted)
        co_return;
    // The failure is stored and handled after the try block, so that the test on moi comes before
    // m_erreur is used.
    std::exception_ptr echec;
    QList<AppCharge> charges;
    try {
        const std::shared_ptr<ChargeRepository> depot = c.lire(chargeRepositoryProvider);
        const QDateTime maintenant = c.lire(horlogeProvider)->maintenantDateTime();
        QCoro::Task<> creation = depot->creerCharge(uid, boutiqueId, categorie, maintenant,
                                                    QStringLiteral("ponctuelle"), libelle, montant);
        co_await std::move(creation);
        // creerCharge returns no identifier, so the list is read again and the new expense is
        // recognised by its label and amount.
        QCoro::Task<QList<AppCharge>> lecture = depot->ecouterCharges(boutiqueId).premier();
        charges = co_await std::move(lecture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec) {
        definirMessage(m_erreur, texteEchecOperation(echec));
        co_return;
    }
    // The last unlinked match in the listing's order, leaving out the expenses already linked here.
    for (auto it = charges.crbegin(); it != charges.crend(); ++it) {
        // Matters when two expenses share label and amount: if one of them is already linked in
        // this form, it is skipped and the other can be taken.
        const bool dejaLiee = std::any_of(m_depenses.begin(), m_depenses.end(),
                                          [&it](const DepenseLiee& d) { return d.id == it->id; });
        if (it->libelle == libelle && it->montantEnc.versReel() == montant.versReel() && !it->documentLieId &&
            !dejaLiee) {
            m_depenses.append({it->id, it->libelle, it->montantEnc});
            afficherDepenses();
            // One creation links one expense, even if older ones match as well.
            break;
        }
    }
}

// Reads the shop's expenses first and opens the dialog only if at least one can still be linked.
QCoro::Task<> CreateEntreeRapideScreen::_ouvrirDialogueLierExistante(QString boutiqueId)
{
    QPointer<CreateEntreeRapideScreen> moi(this);
    Conteneur& c = conteneur();
    std::exception_ptr echec;
    QList<AppCharge> charges;
    try {
        const std::shared_ptr<ChargeRepository> depot = c.lire(chargeRepositoryProvider);
        QCoro::Task<QList<AppCharge>> lecture = depot->ecouterCharges(boutiqueId).premier();
        charges = co_await std::move(lecture);
    } catch (...) {
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec) {
        definirMessage(m_erreur, texteEchecOperation(echec));
        co_return;
    }
    QList<AppCharge> libres;
    for (const AppCharge& charge : charges) {
        // A link made in this form is found in m_depenses, whereas documentLieType tells of a link
        // carried by the expense itself. Both are tested so the same expense is not offered twice.
        const bool dejaLiee = std::any_of(m_depenses.begin(), m_depenses.end(),
                                          [&charge](const DepenseLiee& d) { return d.id == charge.id; });
        if (!charge.documentLieType && !dejaLiee)
            libres.append(charge);
    }
    if (libres.isEmpty()) {
        afficherMessage(this, QStringLiteral("Aucune dépense non liée disponible."),
                        BarreMessage::Genre::Info, 4000);
        co_return;
    }
    // libres is moved into the dialog and must not be used after this line.
    QPointer<DialogueLierDepense> dialogue = new DialogueLierDepense(std::move(libres), this);
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (!moi || !dialogue)
        co_return;
    const std::optional<AppCharge> choisie = dialogue->chargeChoisie();
    dialogue->deleteLater();
    // Accepting the dialog without a selected expense counts as a cancellation.
    if (reponse != QDialog::Accepted || !choisie)
        co_return;
    m_depenses.append({choisie->id, choisie->libelle, choisie->montantEnc});
    afficherDepenses();
}
