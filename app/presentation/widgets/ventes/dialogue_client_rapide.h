#pragma once

#include <optional>

#include <QCoroTask>
#include <QDialog>
#include <QString>

class AppPhoneField;
class AppTextField;
class Conteneur;
class QLabel;

// "Créer un nouveau client": name ("champNom"), first name ("champPrenom") and phone (Cameroon first);
// "Créer" refuses a blank name with "Le nom est obligatoire." ("erreurDialogue"). The sale screen shows the
// explanatory line ("explicationClient") and prefills the name; the sale detail does neither.
class DialogueClientRapide final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueClientRapide)

public:
    DialogueClientRapide(const QString& nom, bool avecExplication, QWidget* parent = nullptr);

    QString nom() const;
    std::optional<QString> prenom() const;
    std::optional<QString> telephone() const;

private:
    void valider();

    AppTextField* m_nom = nullptr;
    AppTextField* m_prenom = nullptr;
    AppPhoneField* m_telephone = nullptr;
    QString m_valeurTelephone;
    QLabel* m_erreur = nullptr;
};

// Opens the dialog over parent and, once confirmed, creates the client of the active shop through
// ClientRepository with the shop's QR flag: the new id, none when the dialog was cancelled or without
// shop or user. A failed read or write reaches the caller.
QCoro::Task<std::optional<QString>>
creerClientRapide(Conteneur& conteneur, QWidget* parent, QString nomInitial, bool avecExplication);
