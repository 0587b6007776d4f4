#pragma once

#include <optional>

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
struct AppActeurActif;

// "Valider <nom> en Dealer": the code typed at application with its suggestion ("ligneCodeSaisi", only
// with a code), "Parent (optionnel)" over the drop-down "choixParent" ("Aucun (dealer sans parrain)"
// first, then the actors read), "annuler" and "valider". Accepted only by "valider".
class DialogueValidationDealer final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueValidationDealer)

public:
    DialogueValidationDealer(const QString& nom,
                             const std::optional<QString>& code,
                             const QString& suggestion,
                             const QList<AppActeurActif>& acteurs,
                             const std::optional<QString>& parentPreselectionne,
                             QWidget* parent);

    // The chosen actor's id; none for "Aucun (dealer sans parrain)".
    std::optional<QString> parentChoisi() const;

private:
    QComboBox* m_parent = nullptr;
};
