/*
 * Lets the user enter an amount either as the sum to debit or as the net sum wanted, and shows how
 * the fees split it. The field's text and m_modeNet are the only inputs: a change of either
 * recomputes the breakdown through m_frais. confirmer computes it again from the same inputs,
 * checks it against the balance and keeps the amount debited, whichever mode was used. The caller
 * reads that amount once the dialog is accepted.
 */
#include "app/presentation/screens/reseau/dialogue_ventilation_frais.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/presentation/screens/reseau/textes_credit_boutique.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"

namespace
{

// Shared by the chip and the field, so the two read the same in debit mode.
const QString libelleDebit = QStringLiteral("Montant à débiter");

} // namespace

// The values follow the field order of TextesVentilation. The last one ends with a space because
// the amount is joined directly to it.
TextesVentilation textesRetrait()
{
    return {QStringLiteral("Demander un retrait"), QStringLiteral("Montant net souhaité"),
            QStringLiteral("Montant net reçu : ")};
}

DialogueVentilationFrais::DialogueVentilationFrais(TextesVentilation textes,
                                                   Nombre solde,
                                                   AppConfigFrais frais,
                                                   QWidget* parent)
    : QDialog(parent)
    , m_textes(std::move(textes))
    , m_solde(solde)
    , m_frais(std::move(frais))
{
    setObjectName(QStringLiteral("dialogueVentilationFrais"));
    // Read from m_textes, since the parameter was moved from in the initialiser list.
    setWindowTitle(m_textes.titre);
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    disposition->addWidget(
        texteEcran(QStringLiteral("Solde disponible : ") + TextesCreditBoutique::entier(solde),
                   QStringLiteral("soldeDisponible"), AppTextStyles::texteCourant(), this));
    auto* modes = new QHBoxLayout;
    m_modeDebit = new PuceChoix(libelleDebit, QStringLiteral("modeDebit"), this);
    m_modeNetPuce = new PuceChoix(QStringLiteral("Montant net souhaité"), QStringLiteral("modeNet"), this);
    modes->addWidget(m_modeDebit);
    modes->addWidget(m_modeNetPuce);
    modes->addStretch(1);
    disposition->addLayout(modes);
    m_champ =
        champTexte(QStringLiteral("champMontant"), libelleDebit, QStringLiteral("Ex : 10000"), {}, this);
    disposition->addWidget(m_champ);

    auto* ventilation = new QFrame(this);
    ventilation->setObjectName(QStringLiteral("ventilation"));
    // The selector names this one frame. QLabel derives from QFrame, so a plain QFrame rule would
    // also give the background and the rounded corners to the labels inside.
    ventilation->setStyleSheet(
        QStringLiteral("QFrame#ventilation { background: #F3F4F6; border-radius: 8px; }"));
    auto* colonne = new QVBoxLayout(ventilation);
    m_debite = texteEcran({}, QStringLiteral("montantDebite"), AppTextStyles::texteCourant(), ventilation);
    m_fraisTexte = texteEcran({}, QStringLiteral("fraisRetrait"), AppTextStyles::texteCourant(), ventilation);
    m_net = texteEcran({}, QStringLiteral("montantNetRecu"),
                       AppTextStyles::texteCourant().avecGraisse(QFont::Bold), ventilation);
    colonne->addWidget(m_debite);
    colonne->addWidget(m_fraisTexte);
    colonne->addWidget(m_net);
    m_ventilation = ventilation;
    disposition->addWidget(ventilation);

    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), this);
    disposition->addWidget(m_erreur);
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Confirmer"), [this] { confirmer(); });
    connect(m_modeDebit, &QPushButton::clicked, this, [this] { choisirMode(false); });
    connect(m_modeNetPuce, &QPushButton::clicked, this, [this] { choisirMode(true); });
    connect(m_champ->saisie(), &QLineEdit::textChanged, this, [this] { actualiserVentilation(); });
    // Sets the first state once everything is built, as it writes to the chips, the field's label
    // and the breakdown.
    choisirMode(false);
    setMinimumWidth(440);
}

// Only the meaning of the typed text changes, not the text: 10000 entered as a debit is then read
// as 10000 net, and the breakdown is recomputed at once.
void DialogueVentilationFrais::choisirMode(bool net)
{
    m_modeNet = net;
    m_modeDebit->setChecked(!net);
    m_modeNetPuce->setChecked(net);
    m_champ->definirLibelle(net ? m_textes.libelleNet : libelleDebit);
    actualiserVentilation();
}

void DialogueVentilationFrais::actualiserVentilation()
{
    const std::optional<VentilationFrais> v = m_frais.ventilerMontant(m_champ->texte(), m_modeNet);
    // Without a valid amount the whole frame is hidden, so the figures of an earlier entry do not
    // stay on screen.
    m_ventilation->setVisible(v.has_value());
    if (!v)
        return;
    m_debite->setText(QStringLiteral("Montant débité : ") + TextesCreditBoutique::entier(v->montantDebite));
    m_fraisTexte->setText(QStringLiteral("Frais : ") + TextesCreditBoutique::entier(v->frais));
    m_net->setText(m_textes.libelleNetRecu + TextesCreditBoutique::entier(v->montantNet));
}

// The breakdown is computed afresh rather than read back from the labels, whose amounts are
// formatted for display.
void DialogueVentilationFrais::confirmer()
{
    const std::optional<VentilationFrais> v = m_frais.ventilerMontant(m_champ->texte(), m_modeNet);
    QString erreur;
    if (!v)
        erreur = QStringLiteral("Saisissez un montant valide.");
    else if (v->montantDebite > m_solde)
        erreur = QStringLiteral("Le montant dépasse votre solde disponible.");
    if (!erreur.isEmpty()) {
        m_erreur->setText(erreur);
        m_erreur->show();
        return;
    }
    // Also in net mode, the value kept is the debit, fees included, and not the net amount typed.
    m_montant = v->montantDebite;
    accept();
}
