/*
 * Asks how much of a balance to convert and shows, as the user types, the bonus and the total that
 * would be credited. The field's text is the single source: actualiserApercu() reads it on each
 * change for the preview, and confirmer() reads it again and checks it against the balance. The
 * accepted amount is then available from montant().
 */
#include "app/presentation/screens/forfaits/dialogue_conversion_wallet.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/screens/reseau/textes_credit_boutique.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"

DialogueConversionWallet::DialogueConversionWallet(Nombre solde, AppConfigFrais bonus, QWidget* parent)
    : QDialog(parent)
    , m_solde(solde)
    , m_bonus(std::move(bonus))
{
    setObjectName(QStringLiteral("dialogueConversionWallet"));
    setWindowTitle(QStringLiteral("Convertir en crédit Talvo"));
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    disposition->addWidget(
        texteEcran(QStringLiteral("Solde Ovami disponible : ") + TextesCreditBoutique::entier(solde),
                   QStringLiteral("soldeDisponible"), AppTextStyles::texteCourant(), this));
    m_champ = champTexte(QStringLiteral("champMontant"), QStringLiteral("Montant"),
                         QStringLiteral("Ex : 1000"), {}, this);
    disposition->addWidget(m_champ);

    auto* apercu = new QFrame(this);
    apercu->setObjectName(QStringLiteral("apercuConversion"));
    // The selector names this one frame because QLabel derives from QFrame: a plain QFrame rule
    // would also give the labels inside it the background and the rounded corners.
    apercu->setStyleSheet(
        QStringLiteral("QFrame#apercuConversion { background: #F3F4F6; border-radius: 8px; }"));
    auto* colonne = new QVBoxLayout(apercu);
    m_demande = texteEcran({}, QStringLiteral("montantDemande"), AppTextStyles::texteCourant(), apercu);
    m_bonusTexte =
        texteEcran({}, QStringLiteral("bonusConversion"),
                   AppTextStyles::texteCourant().avecCouleur(QColor::fromRgb(CouleursApp::succes)), apercu);
    m_total = texteEcran({}, QStringLiteral("totalCredite"),
                         AppTextStyles::texteCourant().avecGraisse(QFont::Bold), apercu);
    colonne->addWidget(m_demande);
    colonne->addWidget(m_bonusTexte);
    colonne->addWidget(m_total);
    m_apercu = apercu;
    disposition->addWidget(apercu);

    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), this);
    disposition->addWidget(m_erreur);
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Confirmer"), [this] { confirmer(); });
    connect(m_champ->saisie(), &QLineEdit::textChanged, this, [this] { actualiserApercu(); });
    // textChanged has not fired yet, so this call sets the preview's first visibility.
    actualiserApercu();
    setMinimumWidth(420);
}

void DialogueConversionWallet::actualiserApercu()
{
    // The text is parsed as in confirmer(), so the preview is hidden for any text that would be
    // refused as invalid. The balance is not compared here: an amount above it is still previewed
    // and is refused only on confirmation.
    const std::optional<Nombre> montant = lireMontantPositif(m_champ->texte());
    m_apercu->setVisible(montant.has_value());
    if (!montant)
        return;
    // The bonus is worked out on the requested amount and added on top of it: if it comes to 50
    // for 1000, the total is 1050.
    const Nombre bonus = m_bonus.calculerFrais(*montant);
    m_demande->setText(QStringLiteral("Montant demandé : ") + TextesCreditBoutique::entier(*montant));
    m_bonusTexte->setText(QStringLiteral("Bonus : +") + TextesCreditBoutique::entier(bonus));
    m_total->setText(QStringLiteral("Total crédité : ") + TextesCreditBoutique::entier(*montant + bonus) +
                     QStringLiteral(" Talvo"));
}

void DialogueConversionWallet::confirmer()
{
    // The first failing check gives the message. The balance itself is allowed: with 500
    // available, 500 passes and 501 is refused.
    const std::optional<Nombre> montant = lireMontantPositif(m_champ->texte());
    QString erreur;
    if (!montant)
        erreur = QStringLiteral("Saisissez un montant valide.");
    else if (*montant > m_solde)
        erreur = QStringLiteral("Le montant dépasse votre solde disponible.");
    if (!erreur.isEmpty()) {
        m_erreur->setText(erreur);
        m_erreur->show();
        return;
    }
    // Set only here, just before accept(), so montant() has a meaning only once the dialog was
    // accepted. It holds the amount without the bonus.
    m_montant = *montant;
    accept();
}
