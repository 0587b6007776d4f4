#pragma once

#include <QCoroTask>
#include <QString>

#include "app/data/models/recrutement/app_candidature_dealer.h"
#include "platform/state/vue_observatrice.h"

template <typename T> class ModeleListe;
class QLabel;
class QStackedWidget;
class VueListeCartes;

// The first-contact applications (/admin/candidatures-dealer), for the operators only (anyone else:
// "— Accès restreint —" in "messageCandidatures"): the live list "listeCandidatures" of cards
// "candidature_<id>" ("nom", "coordonnees", "activiteDate", "contacter", "inviter", then "badgeTraitee"
// or "marquerTraitee"), or "Aucune candidature.", or "Erreur : " and the failure.
class CandidaturesDealerScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CandidaturesDealerScreen)

public:
    explicit CandidaturesDealerScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~CandidaturesDealerScreen() override;

private:
    void construire(Lecteur& l);
    void afficherListe();
    void afficherMessage(const QString& texte);
    QWidget* carte(const AppCandidatureDealer& candidature, QWidget* parent);
    QCoro::Task<> _marquerTraitee(QString id);
    static void _contacterViaWhatsapp(const QString& whatsapp, const QString& nom);
    static void _inviterACompleterEspace(const QString& whatsapp,
                                         const QString& nom,
                                         const QString& villePays,
                                         const QString& activite);

    QStackedWidget* m_pages = nullptr;
    QLabel* m_message = nullptr;
    VueListeCartes* m_liste = nullptr;
    ModeleListe<AppCandidatureDealer>* m_modele = nullptr;
    bool m_suivi = false;
};
