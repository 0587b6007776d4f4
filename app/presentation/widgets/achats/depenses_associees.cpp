/*
 * Holds a list of expenses in memory and redraws the total and the rows from it. m_depenses is the
 * single source: each change to it is followed by afficher(), which rebuilds the rows. The
 * associate button starts a coroutine that asks what to do, then passes control to one that
 * creates an expense or to one that picks an existing one. The widget may be destroyed while they
 * wait, so each keeps a QPointer to it and checks that before touching the widget again.
 */
#include "app/presentation/widgets/achats/depenses_associees.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/money/charge_repository.h"
#include "app/core/utils/texte/texte_sans_decimales.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/money/charge_repository_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/money/dialogues_depenses.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"

DepensesAssociees::DepensesAssociees(Conteneur& conteneur, bool doublons, QWidget* parent)
    : QWidget(parent)
    , m_conteneur(conteneur)
    , m_doublons(doublons)
{
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(8);
    m_total = new QLabel(this);
    m_total->setObjectName(QStringLiteral("totalDepenses"));
    appliquerStyleTexte(m_total, AppTextStyles::texteCourant().avecGraisse(QFont::Bold));
    colonne->addWidget(m_total);
    m_liste = new QWidget(this);
    auto* liste = new QVBoxLayout(m_liste);
    liste->setContentsMargins(0, 0, 0, 0);
    liste->setSpacing(4);
    colonne->addWidget(m_liste);
    m_associer = new SecondaryButton(
        QStringLiteral("Associer une dépense"),
        [this] { lancerDetache(_ouvrirDialogueAssocierDepense(), this); }, this);
    m_associer->setObjectName(QStringLiteral("boutonAssocierDepense"));
    colonne->addWidget(m_associer);
    // Comes last because it writes to m_total and to the layout of m_liste; with an empty list it
    // shows a total of zero and no rows.
    afficher();
}

// Follows the order of the list. When m_doublons is set, the same id may appear more than once.
QStringList DepensesAssociees::ids() const
{
    QStringList ids;
    for (const Depense& d : m_depenses)
        ids.append(d.id);
    return ids;
}

// Adds the amounts as floating-point values; an empty list gives 0.
double DepensesAssociees::total() const
{
    double total = 0;
    for (const Depense& d : m_depenses)
        total += d.montant.versReel();
    return total;
}

void DepensesAssociees::vider()
{
    m_depenses.clear();
    afficher();
}

void DepensesAssociees::definirActif(bool actif)
{
    m_actif = actif;
    m_associer->setEnabled(actif);
    // The remove buttons take their enabled state from m_actif when they are created, so the rows
    // are rebuilt to pick up the new value.
    afficher();
}

bool DepensesAssociees::dejaAssociee(const QString& id) const
{
    return std::any_of(m_depenses.begin(), m_depenses.end(), [&id](const Depense& d) { return d.id == id; });
}

void DepensesAssociees::afficher()
{
    m_total->setText(QStringLiteral("Dépenses associées : ") + texteSansDecimales(total()));
    // Later: a row's own remove button may be the caller.
    for (QWidget* ligne :
         m_liste->findChildren<QWidget*>(QStringLiteral("ligneDepense"), Qt::FindDirectChildrenOnly)) {
        // deleteLater() leaves the old row among the children until control returns to the event
        // loop. Clearing its name keeps a second call made before then, or a search by name, from
        // finding it; hiding it frees its place in the layout at once.
        ligne->setObjectName(QString());
        ligne->hide();
        ligne->deleteLater();
    }
    // The cast relies on the constructor having given m_liste a QVBoxLayout; another layout type
    // there would break it.
    auto* liste = static_cast<QVBoxLayout*>(m_liste->layout());
    for (int i = 0; i < m_depenses.size(); ++i) {
        const Depense& d = m_depenses[i];
        auto* ligne = new QWidget(m_liste);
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
        retirer->setEnabled(m_actif);
        // The row remembers its position, not the expense's id, so with duplicates just the
        // clicked occurrence goes. Positions stay right because rows are rebuilt after each
        // change: with three expenses, removing row 0 recreates the other two as rows 0 and 1. The
        // bound check covers a position that no longer exists.
        connect(retirer, &QPushButton::clicked, this, [this, i] {
            if (i < m_depenses.size())
                m_depenses.removeAt(i);
            afficher();
        });
        rangee->addWidget(retirer);
        liste->addWidget(ligne);
    }
}

QCoro::Task<> DepensesAssociees::_ouvrirDialogueAssocierDepense()
{
    const std::optional<QString> boutique = m_conteneur.lire(activeBoutiqueIdProvider);
    const std::optional<UtilisateurCloud> utilisateur =
        m_conteneur.lire(firebaseAuthProvider)->utilisateurActuel();
    // Without an active shop or a signed-in user there is nothing to attach an expense to, so the
    // task ends before opening a dialog.
    if (!boutique || !utilisateur)
        co_return;
    QPointer<DepensesAssociees> moi(this);
    QCoro::Task<int> choix = demanderAssociationDepense(this);
    const int reponse = co_await std::move(choix);
    if (!moi)
        co_return;
    // An answer that is neither of these two ends the task and leaves the list as it was.
    if (reponse == DialogueAssocierDepense::nouvelleDepense)
        co_await _ouvrirDialogueNouvelleDepense(*boutique, utilisateur->uid);
    else if (reponse == DialogueAssocierDepense::depenseExistante)
        co_await _ouvrirDialogueLierExistante(*boutique);
}

// The strings are taken by value so that the coroutine's frame owns them across its suspensions;
// references could outlive what they refer to.
QCoro::Task<> DepensesAssociees::_ouvrirDialogueNouvelleDepense(QString boutiqueId, QString uid)
{
    QPointer<DepensesAssociees> moi(this);
    Conteneur& c = m_conteneur;
    // The dialog is a child of this widget and may disappear with it during the wait, hence a
    // guarded pointer for it too.
    QPointer<DialogueNouvelleDepense> dialogue = new DialogueNouvelleDepense(c, boutiqueId, uid, this);
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (!moi || !dialogue)
        co_return;
    // The entries are copied out before the dialog is scheduled for deletion, since the search at
    // the end still needs the label and the amount.
    const QString libelle = dialogue->libelle();
    const Nombre montant = dialogue->montant();
    const QString categorie = dialogue->categorie();
    dialogue->deleteLater();
    if (reponse != QDialog::Accepted)
        co_return;
    // The handler just stores the exception, so that the check on moi comes before echec is
    // emitted, whether or not the calls succeeded.
    std::exception_ptr erreur;
    QList<AppCharge> charges;
    try {
        const std::shared_ptr<ChargeRepository> depot = c.lire(chargeRepositoryProvider);
        const QDateTime maintenant = c.lire(horlogeProvider)->maintenantDateTime();
        // The creation returns no id. The listing is therefore read again afterwards and the new
        // expense found by its label and amount.
        QCoro::Task<> creation = depot->creerCharge(uid, boutiqueId, categorie, maintenant,
                                                    QStringLiteral("ponctuelle"), libelle, montant);
        co_await std::move(creation);
        QCoro::Task<QList<AppCharge>> lecture = depot->ecouterCharges(boutiqueId).premier();
        charges = co_await std::move(lecture);
    } catch (...) {
        erreur = std::current_exception();
    }
    if (!moi)
        co_return;
    if (erreur) {
        emit echec(texteEchecOperation(erreur));
        co_return;
    }
    // The last unlinked match in the listing's order.
    for (auto it = charges.crbegin(); it != charges.crend(); ++it) {
        // Two unlinked expenses "Transport" of 50 both match, and the search from the end takes
        // the later one. Without m_doublons, one already in the list is skipped and the search
        // goes on to the other. If nothing matches, the list stays unchanged.
        if (it->libelle == libelle && it->montantEnc.versReel() == montant.versReel() && !it->documentLieId &&
            (m_doublons || !dejaAssociee(it->id))) {
            m_depenses.append({it->id, it->libelle, it->montantEnc});
            afficher();
            break;
        }
    }
}

QCoro::Task<> DepensesAssociees::_ouvrirDialogueLierExistante(QString boutiqueId)
{
    QPointer<DepensesAssociees> moi(this);
    std::exception_ptr erreur;
    QList<AppCharge> charges;
    try {
        const std::shared_ptr<ChargeRepository> depot = m_conteneur.lire(chargeRepositoryProvider);
        // Reads the listing once; an expense added while the dialog is open does not appear in it.
        QCoro::Task<QList<AppCharge>> lecture = depot->ecouterCharges(boutiqueId).premier();
        charges = co_await std::move(lecture);
    } catch (...) {
        erreur = std::current_exception();
    }
    if (!moi)
        co_return;
    if (erreur) {
        emit echec(texteEchecOperation(erreur));
        co_return;
    }
    QList<AppCharge> libres;
    for (const AppCharge& charge : charges) {
        // Keeps expenses without a linked document type and, unless m_doublons is set, leaves out
        // those already in this widget's list.
        if (!charge.documentLieType && (m_doublons || !dejaAssociee(charge.id)))
            libres.append(charge);
    }
    // Having nothing to offer is not a failure, so it is shown as information and echec is not
    // emitted.
    if (libres.isEmpty()) {
        afficherMessage(this, QStringLiteral("Aucune dépense non liée disponible."),
                        BarreMessage::Genre::Info, 4000);
        co_return;
    }
    QPointer<DialogueLierDepense> dialogue = new DialogueLierDepense(std::move(libres), this);
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (!moi || !dialogue)
        co_return;
    // Copied before the dialog is scheduled for deletion. Accepting without a selection leaves it
    // empty and counts as a cancellation.
    const std::optional<AppCharge> choisie = dialogue->chargeChoisie();
    dialogue->deleteLater();
    if (reponse != QDialog::Accepted || !choisie)
        co_return;
    m_depenses.append({choisie->id, choisie->libelle, choisie->montantEnc});
    afficher();
}
