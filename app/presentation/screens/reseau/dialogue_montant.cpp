/*
 * Asks for one whole amount and hands it back through a coroutine. demanderMontant opens the
 * dialog and suspends until it closes. valider stores the amount before accepting, so the value
 * can be read once the wait ends with Accepted.
 */
#include "app/presentation/screens/reseau/dialogue_montant.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>

#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/saisie_chiffres.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "platform/ui/dialogues.h"

namespace
{

// Twelve digits give at most 999999999999, well inside qint64, so toLongLong cannot overflow on
// such a text.
constexpr int chiffresMax = 12;

} // namespace

DialogueMontant::DialogueMontant(const QString& titre,
                                 const QString& libelle,
                                 qint64 minimum,
                                 QWidget* parent)
    : QDialog(parent)
    , m_minimum(minimum)
{
    setObjectName(QStringLiteral("dialogueMontant"));
    setWindowTitle(titre);
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    m_champ = champTexte(QStringLiteral("champMontant"), libelle, {}, {}, this);
    limiterAuxChiffres(m_champ->saisie(), chiffresMax);
    disposition->addWidget(m_champ);
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Valider"), [this] { valider(); });
    m_champ->saisie()->setFocus();
    setMinimumWidth(360);
}

void DialogueMontant::valider()
{
    bool nombre = false;
    const qint64 montant = m_champ->texte().trimmed().toLongLong(&nombre);
    if (nombre && montant >= m_minimum) {
        m_montant = montant;
        accept();
        return;
    }
    // Reached on an empty field or an amount that is too small; the dialog stays open. A minimum
    // of 0 gives the first text, a minimum of 5 the second, ending in 5.
    m_champ->definirErreur(
        m_minimum < 1 ? QStringLiteral("Saisissez un nombre entier positif ou nul.")
                      : QStringLiteral("Saisissez un nombre entier supérieur ou égal à %1.").arg(m_minimum));
}

QCoro::Task<std::optional<qint64>>
demanderMontant(QWidget* parent, QString titre, QString libelle, qint64 minimum)
{
    // The parent owns the dialog and may destroy it during the wait; the QPointer then turns null
    // and no amount is returned.
    QPointer<DialogueMontant> dialogue(new DialogueMontant(titre, libelle, minimum, parent));
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (!dialogue)
        co_return std::nullopt;
    const qint64 montant = dialogue->montant();
    // Otherwise the closed dialog would live on until its parent is destroyed.
    dialogue->deleteLater();
    if (reponse != QDialog::Accepted)
        co_return std::nullopt;
    co_return montant;
}
