/*
 * Collects a repayment against a supplier debt and lets the dialog be accepted only once the
 * amount has been checked against the balance. The constructor stacks the fields and keeps
 * pointers to those read later; the "Valider" button runs valider(), which either shows an error
 * and leaves the dialog open or stores the amount and accepts. montant() has its entered value
 * only after that acceptance, while mode() and notes() read the widgets each time, so the dialog
 * must still exist when they are called.
 */
#include "app/presentation/screens/achats/dialogue_remboursement_dette.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/data/models/achats/app_remboursement_dette.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/providers/achats/dettes_fournisseurs_providers.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"

DialogueRemboursementDette::DialogueRemboursementDette(MontantMineur solde,
                                                       QWidget* parent,
                                                       bool avertissementCaisse)
    : QDialog(parent)
    , m_solde(solde)
{
    setObjectName(QStringLiteral("dialogueRemboursementDette"));
    setWindowTitle(QStringLiteral("Enregistrer un remboursement"));
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    auto* soldeActuel = new QLabel(QStringLiteral("Solde actuel : ") + texteMontantArrondi(solde), this);
    soldeActuel->setObjectName(QStringLiteral("soldeActuel"));
    appliquerStyleTexte(soldeActuel, AppTextStyles::texteCourant());
    disposition->addWidget(soldeActuel);
    m_champMontant = champTexte(QStringLiteral("champMontant"), QStringLiteral("Montant"),
                                QStringLiteral("Ex : 5000"), {}, this);
    disposition->addWidget(m_champMontant);
    // Each pair is the label first, then the value: mode() is compared with "especes", a value,
    // not with the label on screen.
    QList<std::pair<QString, QString>> modes;
    for (const ModeRemboursementDette& m : modesRemboursementDette())
        modes.append({m.libelle, m.valeur});
    // champChoix receives the address of m_mode to hand back the combo box; the connection below
    // and mode() dereference it, so this call has to come before them.
    disposition->addWidget(
        champChoix(QStringLiteral("Mode"), QStringLiteral("choixMode"), modes, &m_mode, this));
    m_champNotes = champTexte(QStringLiteral("champNotes"), QStringLiteral("Notes"),
                              QStringLiteral("Optionnel"), {}, this);
    disposition->addWidget(m_champNotes);
    if (avertissementCaisse) {
        m_avertissement = new QLabel(
            QStringLiteral("Ce remboursement touche le tiroir-caisse — une session active est requise."),
            this);
        m_avertissement->setObjectName(QStringLiteral("avertissementCaisse"));
        m_avertissement->setWordWrap(true);
        appliquerStyleTexte(m_avertissement, AppTextStyles::texteLeger());
        disposition->addWidget(m_avertissement);
        // Fires only on a change. Until then the label keeps its default visibility, which fits
        // "especes" as the first choice; putting another mode first would need an explicit first
        // update here.
        connect(m_mode, &QComboBox::currentIndexChanged, this,
                [this] { m_avertissement->setVisible(mode() == QLatin1String("especes")); });
    }
    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), this);
    disposition->addWidget(m_erreur);
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Valider"), [this] { valider(); });
    setMinimumWidth(420);
}

QString DialogueRemboursementDette::mode() const
{
    return m_mode->currentData().toString();
}

// Notes made only of spaces count as none: "  " trims to an empty text and gives nullopt, while "
// reçu 12 " gives "reçu 12".
std::optional<QString> DialogueRemboursementDette::notes() const
{
    const QString texte = m_champNotes->texte().trimmed();
    return texte.isEmpty() ? std::nullopt : std::optional<QString>(texte);
}

void DialogueRemboursementDette::valider()
{
    // The text is read with the balance's number of decimals, and the typed amount is built with
    // the same number, so the comparison below is between amounts of one scale.
    const std::optional<Nombre> montant = lireMontantPositif(m_champMontant->texte(), m_solde.decimales());
    const std::optional<MontantMineur> saisi =
        montant ? std::optional(MontantMineur(*montant, m_solde.decimales())) : std::nullopt;
    QString erreur;
    // The bound is inclusive: with a balance of 5000, typing 5000 settles the debt, and 5001 gives
    // the second message.
    if (!saisi)
        erreur = QStringLiteral("Saisissez un montant valide.");
    else if (*saisi > m_solde)
        erreur = QStringLiteral("Le montant dépasse le solde actuel (") + texteMontantArrondi(m_solde) +
                 QStringLiteral(").");
    if (!erreur.isEmpty()) {
        m_erreur->setText(erreur);
        m_erreur->show();
        return;
    }
    // Reached only with an empty erreur, which means saisi holds a value. The amount is stored
    // before accept() so that code reacting to the acceptance already finds it in montant().
    m_montant = saisi->versNombre();
    accept();
}
