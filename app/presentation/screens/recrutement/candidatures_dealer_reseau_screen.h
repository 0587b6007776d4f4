#pragma once

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "platform/state/flux.h"

struct AppCandidatReseau;
class Conteneur;
class PuceChoix;
class QVBoxLayout;

// The candidates by life-cycle status (/admin/candidatures-dealer-reseau): four chips ("puce_candidat",
// ...), starting at `candidat`; the live list of that status ("candidat_<uid>" cards) with the actions of
// the status ("preselectionner_<uid>", "rejeter_<uid>", "reactiver_<uid>") through the server function.
class CandidaturesDealerReseauScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CandidaturesDealerReseauScreen)

public:
    explicit CandidaturesDealerReseauScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    void choisirStatut(const QString& statut);
    void afficherChargement();
    void afficherMessage(const QString& texte);
    void afficherCandidats(const QList<AppCandidatReseau>& candidats);
    QWidget* carte(const AppCandidatReseau& candidat);
    static QCoro::Task<>
    _changerStatut(QPointer<CandidaturesDealerReseauScreen> ecran, QString uid, QString statut);

    QPointer<Conteneur> m_conteneur;
    QString m_statut = QStringLiteral("candidat");
    QList<PuceChoix*> m_puces;
    QVBoxLayout* m_liste = nullptr;
    Abonnement m_abonnement;
};
