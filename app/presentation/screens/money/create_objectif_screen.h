#pragma once

#include <QCoroTask>
#include <QString>

#include "platform/state/vue_observatrice.h"

class AppTextField;
class BoutonOuProgression;
class QComboBox;
class QLabel;
class QToolButton;
struct PeriodeObjectif;

// "Nouvel objectif": "Type de période" ("champTypePeriode", back to the current period on each choice),
// the period line ("periodePrecedente", "textePeriode", "periodeSuivante"), the turnover and margin
// targets ("champObjectifCa", "champObjectifMarge"), the error ("erreur") and "Créer l'objectif". The
// period is computed again from the clock's date when saving; the form closes on success.
class CreateObjectifScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateObjectifScreen)

public:
    explicit CreateObjectifScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~CreateObjectifScreen() override;

private:
    PeriodeObjectif periode() const;
    void mettreAJourPeriode();
    void decaler(int pas);
    void definirEnvoi(bool enCours);

    QCoro::Task<> _enregistrer();

    QString m_type = QStringLiteral("mensuel");
    int m_decalage = 0;
    bool m_envoiEnCours = false;

    QComboBox* m_types = nullptr;
    QToolButton* m_precedente = nullptr;
    QLabel* m_periode = nullptr;
    QToolButton* m_suivante = nullptr;
    AppTextField* m_ca = nullptr;
    AppTextField* m_marge = nullptr;
    QLabel* m_erreur = nullptr;
    BoutonOuProgression* m_creer = nullptr;
};
