#pragma once

#include <optional>

#include <QWidget>

class QLabel;
class QLineEdit;

// A labelled one-line text input. The input (objectName "saisie") holds the text the caller reads and
// writes; the caller validates and sets the error text shown under it ("erreur"). Disabled through
// setEnabled: no input, filled light grey.
class AppTextField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppTextField)

public:
    explicit AppTextField(const QString& libelle, QWidget* parent = nullptr);

    QLineEdit* saisie() const { return m_saisie; }
    QString texte() const;
    void definirTexte(const QString& texte);
    void definirIndication(const QString& indication);
    void definirLibelle(const QString& libelle);
    // No text: no error.
    void definirErreur(const std::optional<QString>& erreur);
    // Characters shown as bullets.
    void definirSaisieMasquee(bool masquee);

private:
    QLabel* m_titre = nullptr;
    QLineEdit* m_saisie = nullptr;
    QLabel* m_erreur = nullptr;
};
