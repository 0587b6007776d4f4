#pragma once

#include <functional>

#include <QCoroTask>
#include <QDialog>

class QLabel;
class QProgressBar;
class PrimaryButton;
class SecondaryButton;

// "Confirmer l'envoi en dette": the text ("texteConfirmation"), the error in red ("erreurConfirmation"),
// an indicator while the action runs, "Annuler" ("annuler") and "Confirmer" ("confirmer", "Réessayer"
// once an error is shown). Accepted once the action succeeded; one run at a time, nothing closes it
// while it runs (Esc included), and a click outside does not close it (modal).
class DialogueConfirmationDette final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueConfirmationDette)

public:
    using Action = std::function<QCoro::Task<>()>;

    DialogueConfirmationDette(const QString& message, Action action, QWidget* parent = nullptr);

    void reject() override;

private:
    QCoro::Task<> confirmer();
    void actualiser();

    Action m_action;
    bool m_enCours = false;
    std::optional<QString> m_erreur;
    QLabel* m_texteErreur = nullptr;
    QProgressBar* m_indicateur = nullptr;
    SecondaryButton* m_annuler = nullptr;
    PrimaryButton* m_confirmer = nullptr;
};
