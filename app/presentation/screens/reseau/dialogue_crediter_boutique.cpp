/*
 * Lets the user search for a shop, enter an amount and credit that shop from an available balance.
 * The dialog only collects and checks the input: typing restarts a delay, its expiry starts a
 * numbered search, and an answer counts only while its number is current.
 * CreditBoutiqueReseau::executer opens the dialog, reads the request once it is accepted, sends
 * the credit and returns the outcome. The operation key object is shared between calls and is
 * cleared only after a successful credit.
 */
#include "app/presentation/screens/reseau/dialogue_crediter_boutique.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/core/utils/texte/cle_operation_signee.h"
#include "app/core/utils/texte/recherche_differee.h"
#include "app/data/repositories/forfaits/forfait_repository.h"
#include "app/data/repositories/reseau/reseau_repository.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/providers/forfaits/forfaits_providers.h"
#include "app/presentation/providers/reseau/reseau_repository_provider.h"
#include "app/presentation/screens/reseau/textes_credit_boutique.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/texte_erreur.h"

namespace
{

// Counted on the trimmed text, for both the search and the "none found" message: " a " has one
// letter and starts no search, "ab" does.
constexpr int longueurMinimale = 2;

} // namespace

DialogueCrediterBoutique::DialogueCrediterBoutique(Nombre solde, Recherche recherche, QWidget* parent)
    : QDialog(parent)
    , m_solde(solde)
    , m_recherche(std::move(recherche))
    , m_attente(new RechercheDifferee(this))
{
    setObjectName(QStringLiteral("dialogueCrediterBoutique"));
    setWindowTitle(QStringLiteral("Créditer une boutique"));
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    disposition->addWidget(texteEcran(
        QStringLiteral("Solde de crédit Talvo disponible : ") + TextesCreditBoutique::entier(solde),
        QStringLiteral("soldeDisponible"), AppTextStyles::texteCourant(), this));
    m_champRecherche = champTexte(QStringLiteral("champRecherche"), QStringLiteral("Rechercher une boutique"),
                                  QStringLiteral("Nom de la boutique (2 lettres minimum)..."), {}, this);
    disposition->addWidget(m_champRecherche);
    m_indicateur = indicateurProgression(this, QStringLiteral("indicateurRecherche"));
    disposition->addWidget(m_indicateur, 0, Qt::AlignHCenter);
    m_liste = new QListWidget(this);
    m_liste->setObjectName(QStringLiteral("resultatsBoutiques"));
    m_liste->setMaximumHeight(200);
    disposition->addWidget(m_liste);
    m_aucune = texteEcran(QStringLiteral("Aucune boutique trouvée."), QStringLiteral("aucuneBoutique"),
                          AppTextStyles::texteCourant(), this);
    disposition->addWidget(m_aucune);
    m_champMontant = champTexte(QStringLiteral("champMontant"), QStringLiteral("Montant"),
                                QStringLiteral("Ex : 5000"), {}, this);
    m_champNotes = champTexte(QStringLiteral("champNotes"), QStringLiteral("Notes"),
                              QStringLiteral("Optionnel"), {}, this);
    disposition->addWidget(m_champMontant);
    disposition->addWidget(m_champNotes);
    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), this);
    disposition->addWidget(m_erreur);
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Créditer"), [this] { crediter(); });

    // Each keystroke restarts the delay, so a search starts when echue is emitted rather than on
    // each letter.
    connect(m_champRecherche->saisie(), &QLineEdit::textChanged, this, [this] {
        m_attente->relancer();
        afficher();
    });
    connect(m_attente, &RechercheDifferee::echue, this, [this] { lancerRecherche(); });
    connect(m_liste, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // The choice is kept as the shop's id, not its row, so it survives a refill of the list,
        // even one that no longer contains the shop.
        m_selection = item->data(Qt::UserRole).toString();
        marquerSelection();
    });
    afficher();
    setMinimumWidth(480);
}

DialogueCrediterBoutique::~DialogueCrediterBoutique() = default;

// Meaningful only after acceptance, because crediter sets m_montant just before closing. Notes
// made only of spaces count as absent.
DemandeCreditBoutique DialogueCrediterBoutique::demande() const
{
    const QString notes = m_champNotes->texte().trimmed();
    return {m_selection.value_or(QString()), m_montant,
            notes.isEmpty() ? std::nullopt : std::optional<QString>(notes)};
}

void DialogueCrediterBoutique::done(int resultat)
{
    // However the dialog closes: no pending search, and no answer still on its way counts.
    m_attente->annuler();
    // Taking a new number makes that of a running search stale, so rechercher stops at its
    // estCourante check.
    m_attente->nouvelleRequete();
    QDialog::done(resultat);
}

void DialogueCrediterBoutique::lancerRecherche()
{
    const QString terme = m_champRecherche->texte().trimmed();
    // Taken before the length check so that shortening the text also invalidates a running search.
    // If "ab" is being searched and the user goes back to "a", the late answer for "ab" cannot
    // refill the cleared list.
    const quint64 numero = m_attente->nouvelleRequete();
    if (terme.size() < longueurMinimale) {
        m_resultats.clear();
        remplirListe();
        m_enRecherche = false;
        afficher();
        return;
    }
    m_enRecherche = true;
    m_message.reset();
    afficher();
    lancerDetache(rechercher(terme, numero), this);
}

// The parameters are taken by value because the coroutine outlives the call that starts it. Until
// the dialog is known to exist still, results and failure stay in locals.
QCoro::Task<> DialogueCrediterBoutique::rechercher(QString terme, quint64 numero)
{
    QPointer<DialogueCrediterBoutique> moi(this);
    QList<AppBoutiqueRecherchee> resultats;
    std::optional<QString> echec;
    try {
        QCoro::Task<QList<AppBoutiqueRecherchee>> recherche = m_recherche(terme);
        resultats = co_await std::move(recherche);
    } catch (...) {
        echec = QStringLiteral("Recherche impossible : ") + texteErreur(std::current_exception());
    }
    // The pointer is tested first, since m_attente belongs to the dialog. A stale answer leaves
    // m_enRecherche alone, because the indicator may by then belong to a newer search.
    if (!moi || !m_attente->estCourante(numero))
        co_return;
    m_enRecherche = false;
    // A failure keeps the previous results in the list and adds the message to them.
    if (echec) {
        m_message = echec;
    } else {
        m_resultats = resultats;
        remplirListe();
    }
    afficher();
}

void DialogueCrediterBoutique::remplirListe()
{
    m_liste->clear();
    for (const AppBoutiqueRecherchee& b : m_resultats) {
        auto* item = new QListWidgetItem(b.nom, m_liste);
        item->setData(Qt::UserRole, b.id);
    }
    // Refilling creates new items without any mark, so the chosen shop has to be marked again.
    marquerSelection();
}

void DialogueCrediterBoutique::marquerSelection()
{
    for (int i = 0; i < m_liste->count(); ++i) {
        QListWidgetItem* item = m_liste->item(i);
        // An empty m_selection compares unequal to any string, so no row is marked before a
        // choice.
        const bool choisie = item->data(Qt::UserRole).toString() == m_selection;
        item->setSelected(choisie);
        item->setBackground(choisie ? QBrush(QColor(0xDB, 0xEA, 0xFE)) : QBrush());
    }
}

void DialogueCrediterBoutique::afficher()
{
    m_indicateur->setVisible(m_enRecherche);
    m_liste->setVisible(!m_resultats.isEmpty());
    // Shown only when the text is long enough, no search is running, there are no results and no
    // message is displayed. A failed search is thus not presented as an empty result.
    m_aucune->setVisible(!m_enRecherche && m_resultats.isEmpty() &&
                         m_champRecherche->texte().trimmed().size() >= longueurMinimale && !m_message);
    m_erreur->setText(m_message.value_or(QString()));
    m_erreur->setVisible(m_message.has_value());
}

// The checks run in order and only the first failure is shown, with the dialog left open. The
// limit is inclusive: with a balance of 5000, an amount of 5000 passes and 5001 is refused.
void DialogueCrediterBoutique::crediter()
{
    const std::optional<Nombre> montant = lireMontantPositif(m_champMontant->texte());
    if (!m_selection)
        m_message = QStringLiteral("Sélectionnez une boutique.");
    else if (!montant)
        m_message = QStringLiteral("Saisissez un montant valide.");
    else if (*montant > m_solde)
        m_message = QStringLiteral("Le montant dépasse votre solde de crédit Talvo.");
    else
        m_message.reset();
    if (m_message) {
        afficher();
        return;
    }
    // Stored before accept, since demande reads it once the dialog has closed.
    m_montant = *montant;
    accept();
}

// The key is held by shared_ptr so that a running executer can keep it alive after this object is
// gone.
CreditBoutiqueReseau::CreditBoutiqueReseau(Conteneur& conteneur)
    : m_conteneur(&conteneur)
    , m_cle(std::make_shared<CleOperationSignee>())
{
}

CreditBoutiqueReseau::~CreditBoutiqueReseau() = default;

// Cancelling, or losing the dialog, yields a default outcome; a failed credit yields Echec with
// its text. The Conteneur must outlive the whole operation, as it is used again after the dialog
// closes.
QCoro::Task<IssueCreditBoutique>
CreditBoutiqueReseau::executer(QWidget* vue, Nombre soldeCredit, std::function<void()> auConfirme)
{
    // Only locals after the first wait: this object may go with its view.
    Conteneur* conteneur = m_conteneur;
    const std::shared_ptr<CleOperationSignee> cle = m_cle;
    QPointer<QWidget> vueSuivie(vue);
    const std::shared_ptr<ReseauRepository> reseau = conteneur->lire(reseauRepositoryProvider);
    DialogueCrediterBoutique::Recherche recherche = [reseau](QString terme) {
        return reseau->rechercherBoutiquesPourCredit(std::move(terme));
    };
    QPointer<DialogueCrediterBoutique> dialogue(
        new DialogueCrediterBoutique(soldeCredit, std::move(recherche), vue));
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    // The dialog is a child of vue and can be destroyed with it during the wait; the QPointer is
    // then null.
    if (!dialogue)
        co_return IssueCreditBoutique{};
    // Copied out before the deletion is scheduled, so the rest no longer depends on the dialog.
    const DemandeCreditBoutique demande = dialogue->demande();
    dialogue->deleteLater();
    if (reponse != QDialog::Accepted)
        co_return IssueCreditBoutique{};
    // Called after confirmation but before the credit is sent, so it does not signal success.
    if (auConfirme)
        auConfirme();

    // The key is requested for the pair of shop and amount, for example "b1|5000"; notes are not
    // part of it. A failure returns before oublier, so a new attempt asks the same, unchanged key
    // object.
    const QString cleOperation = cle->pour(demande.boutiqueId + QLatin1Char('|') + demande.montant.texte());
    std::optional<QString> echec;
    try {
        // Read inside the try so that a failure to obtain the repository also ends as Echec.
        const std::shared_ptr<ForfaitRepository> forfaits = conteneur->lire(forfaitRepositoryProvider);
        QCoro::Task<> credit = forfaits->crediterCompteTalvo(
            demande.boutiqueId, cleOperation, demande.montant, demande.notes, QStringLiteral("boutique"));
        co_await std::move(credit);
    } catch (...) {
        echec = TextesCreditBoutique::messageEchec(std::current_exception(),
                                                   QStringLiteral("Erreur lors du crédit."));
    }
    if (echec)
        co_return IssueCreditBoutique{IssueCreditBoutique::Genre::Echec, *echec};
    cle->oublier();
    // The view may have closed while the credit was being sent; the message is then skipped, but
    // the outcome is still Credite.
    if (vueSuivie)
        afficherMessage(vueSuivie, QStringLiteral("Boutique créditée avec succès."),
                        BarreMessage::Genre::Succes);
    co_return IssueCreditBoutique{IssueCreditBoutique::Genre::Credite, {}};
}
