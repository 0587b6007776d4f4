#pragma once

#include <QDialog>

class AppTextField;
class QLabel;

// "Mot de passe oublié": an e-mail field ("champEmail", prefilled), "Annuler" ("boutonAnnuler") and
// "Envoyer" ("boutonEnvoyer"). Envoyer with a blank e-mail shows "Email obligatoire." ("erreur") and
// stays open; otherwise the dialog is accepted with the trimmed e-mail. Opened with open().
class DialogueMotDePasseOublie final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueMotDePasseOublie)

public:
    DialogueMotDePasseOublie(const QString& email, QWidget* parent = nullptr);

    const QString& email() const { return m_email; }

private:
    void envoyer();

    AppTextField* m_champ = nullptr;
    QLabel* m_erreur = nullptr;
    QString m_email;
};
