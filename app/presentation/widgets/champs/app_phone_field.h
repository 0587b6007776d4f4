#pragma once

#include <QWidget>

#include "app/core/constants/app_countries.h"

class QComboBox;
class QLineEdit;

// "Téléphone" above a country drop-down ("pays": flag, a space, dialling code) and a number input
// ("numero"). numeroModifie gives the selected code followed directly by the trimmed number after each
// change of either. The number is neither validated nor normalised. Disabled through setEnabled.
class AppPhoneField final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppPhoneField)

public:
    // The initial value is split once: a known dialling code at its start selects that country and the
    // rest is the number; otherwise the initial country stays selected with an empty number.
    explicit AppPhoneField(const AppCountry& paysInitial,
                           const QString& valeurInitiale = QString(),
                           QWidget* parent = nullptr);

    const AppCountry& paysSelectionne() const;
    QString numeroComplet() const;

signals:
    void numeroModifie(const QString& numeroComplet);

private:
    QComboBox* m_pays = nullptr;
    QLineEdit* m_numero = nullptr;
};
