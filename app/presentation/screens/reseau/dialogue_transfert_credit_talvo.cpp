/*
 * Asks how much Talvo credit to move to a child account, within the balance given at construction.
 * confirmer reads the field, refuses an unreadable or excessive amount with a message and leaves
 * the dialog open, or else stores the amount and accepts. The caller should read montant() only
 * after acceptance.
 */
#include "app/presentation/screens/reseau/dialogue_transfert_credit_talvo.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/screens/reseau/textes_credit_boutique.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"

DialogueTransfertCreditTalvo::DialogueTransfertCreditTalvo(const QString& nomEnfant,
                                                           Nombre solde,
                                                           QWidget* parent)
    : QDialog(parent)
    , m_solde(solde)
{
    setObjectName(QStringLiteral("dialogueTransfertCreditTalvo"));
    setWindowTitle(QStringLiteral("Transférer du crédit Talvo à ") + nomEnfant);
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    disposition->addWidget(
        texteEcran(QStringLiteral("Crédit Talvo disponible : ") + TextesCreditBoutique::entier(solde),
                   QStringLiteral("soldeDisponible"), AppTextStyles::texteCourant(), this));
    QLabel* integral = texteEcran(QStringLiteral("Montant intégral, aucun frais."),
                                  QStringLiteral("sansFrais"), AppTextStyles::texteLeger(), this);
    // Appended to the sheet that texteEcran may have set, since replacing it would lose that
    // style.
    integral->setStyleSheet(integral->styleSheet() + QStringLiteral("font-style: italic;"));
    disposition->addWidget(integral);
    m_champ = champTexte(QStringLiteral("champMontant"), QStringLiteral("Montant"),
                         QStringLiteral("Ex : 1000"), {}, this);
    disposition->addWidget(m_champ);
    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), this);
    disposition->addWidget(m_erreur);
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Confirmer"), [this] { confirmer(); });
    setMinimumWidth(420);
}

void DialogueTransfertCreditTalvo::confirmer()
{
    const std::optional<Nombre> montant = lireMontantPositif(m_champ->texte());
    // This test must come first, because the comparison below dereferences the optional.
    if (!montant)
        return montrerErreur(m_erreur, QStringLiteral("Saisissez un montant valide."));
    // The whole balance may be transferred: with 1000 available, 1000 passes and 1001 is refused.
    // The comparison uses m_solde itself, not the text displayed.
    if (*montant > m_solde)
        return montrerErreur(m_erreur, QStringLiteral("Le montant dépasse votre crédit Talvo disponible."));
    // Stored before accept(), which notifies listeners at once; they can then already read the
    // amount.
    m_montant = *montant;
    accept();
}
