#pragma once

#include <optional>

#include <QCoroTask>
#include <QMap>
#include <QPointer>
#include <QWidget>

#include "app/data/models/recrutement/app_tentative_examen.h"

class Conteneur;
class PrimaryButton;
class QButtonGroup;
class QLabel;
class QStackedWidget;

// The dealer exam (/reseau/examen): starts or resumes the candidate's attempt, saves each answer as it
// is chosen, counts down to the planned end on the container's clock and submits at the candidate's
// request ("boutonSoumettre") or once the time is past; then replaces itself by the result route. The
// exam page ("pageExamen") refuses the back navigation; a failed start shows the message page
// ("messageExamen").
class ExamenDealerScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ExamenDealerScreen)

public:
    explicit ExamenDealerScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    static QCoro::Task<> _initialiser(QPointer<ExamenDealerScreen> ecran);
    static QCoro::Task<> _soumettre(QPointer<ExamenDealerScreen> ecran);
    static QCoro::Task<> boucleChronometre(QPointer<ExamenDealerScreen> ecran, int generation);

    void afficherErreur(const QString& message);
    void afficherExamen(AppTentativeExamen tentative);
    void _demarrerChronometre();
    void arreterChronometre();
    void _mettreAJourTempsRestant();
    void _choisirReponse(const QString& questionId, const QString& optionId);
    void afficherSoumission();

    QPointer<Conteneur> m_conteneur;
    QStackedWidget* m_pages = nullptr;
    QLabel* m_message = nullptr;
    QLabel* m_temps = nullptr;
    PrimaryButton* m_soumettre = nullptr;
    QWidget* m_indicateurSoumission = nullptr;
    QList<QButtonGroup*> m_groupes;
    std::optional<AppTentativeExamen> m_tentative;
    QMap<QString, QString> m_reponses;
    qint64 m_tempsRestantS = 0;
    int m_generationChronometre = 0;
    bool m_chargement = true;
    bool m_soumission = false;
};
