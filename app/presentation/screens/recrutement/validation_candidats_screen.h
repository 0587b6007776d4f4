#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "platform/state/flux.h"

class Conteneur;
class QLabel;
class QStackedLayout;
class VueListeCartes;
struct AppCandidatReseau;
template <typename T> class ModeleListe;

// The decisions on the preselected candidates (/admin/validation-candidats): the live list of
// CarteCandidatPreselectionne ("listeCandidats"; "etatListe" for the empty list or a failed query), each
// card rebuilt, and its best attempt read again, at every change of the list; the threshold read once.
// "Valider en Dealer" opens DialogueValidationDealer over the active actors, then validerCandidatEnDealer;
// "Rejeter" confirms, then gererStatutCandidatureDealer "rejete".
class ValidationCandidatsScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ValidationCandidatsScreen)

public:
    explicit ValidationCandidatsScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    void afficherCandidats(const QList<AppCandidatReseau>& candidats);
    void afficherEtat(const QString& texte);
    QWidget* carte(const AppCandidatReseau& candidat, QWidget* parent);
    static QCoro::Task<> _chargerSeuil(QPointer<ValidationCandidatsScreen> ecran);
    static QCoro::Task<> _ouvrirValidation(QPointer<ValidationCandidatsScreen> ecran,
                                           QString candidatId,
                                           QString nom,
                                           std::optional<QString> code);
    static QCoro::Task<> _rejeter(QPointer<ValidationCandidatsScreen> ecran, QString candidatId, QString nom);

    QPointer<Conteneur> m_conteneur;
    double m_seuil = 70;
    QStackedLayout* m_pages = nullptr;
    QLabel* m_etat = nullptr;
    ModeleListe<AppCandidatReseau>* m_modele = nullptr;
    VueListeCartes* m_vue = nullptr;
    Abonnement m_abonnement;
};
