#pragma once

#include <optional>

#include <QCoroTask>
#include <QDialog>

class AppTextField;

// One whole amount of at least a minimum: the title, the field ("champMontant", digits only, 12 at most,
// focused at opening), its error under it, "Annuler" and "Valider" (or Enter in the field).
class DialogueMontant final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DialogueMontant)

public:
    DialogueMontant(const QString& titre, const QString& libelle, qint64 minimum, QWidget* parent = nullptr);

    // Meaningful once the dialog was accepted.
    qint64 montant() const { return m_montant; }

private:
    void valider();

    qint64 m_minimum;
    qint64 m_montant = 0;
    AppTextField* m_champ = nullptr;
};

// Opens the dialog over parent; the amount entered, or none when it was cancelled or parent went away.
QCoro::Task<std::optional<qint64>>
demanderMontant(QWidget* parent, QString titre, QString libelle, qint64 minimum);
