#pragma once

#include <optional>

#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/agenda/app_indisponibilite.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"

template <typename T> class ModeleListe;
class QLabel;
class QPushButton;
class QVBoxLayout;

// "Indisponibilités": the collaborators' unavailability periods, latest start first ("ligneIndisponibilite",
// its "titreIndisponibilite", "periodeIndisponibilite" and bin "supprimerIndisponibilite"), declared with
// the "+" button ("ajouterIndisponibilite"). With gerer_indisponibilites_employe of services_rdv (the owner
// holds it) every collaborator's, filtered by the "Collaborateur" picker; without it only the user's own.
class IndisponibilitesScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(IndisponibilitesScreen)

public:
    explicit IndisponibilitesScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~IndisponibilitesScreen() override;

protected:
    void resizeEvent(QResizeEvent* evenement) override;

private:
    void construire(Lecteur& l);
    QWidget* corps(const QString& boutiqueId);
    void afficherListe();
    void declarer();
    void supprimer(const QString& id);
    QCoro::Task<> ecrire(QString uid,
                         QString boutiqueId,
                         Horodatage debut,
                         Horodatage fin,
                         QString employe,
                         std::optional<QString> motif);

    std::optional<QString> m_boutique;
    std::optional<QString> m_uid;
    bool m_gererTout = false;
    std::optional<QString> m_filtre;
    bool m_occupe = false;
    std::optional<QString> m_erreur;
    QList<AppIndisponibilite> m_periodes;
    Abonnement m_suivi;

    QVBoxLayout* m_zoneCorps = nullptr;
    QPointer<QWidget> m_corps;
    QPointer<QLabel> m_texteErreur;
    QPointer<QLabel> m_aucune;
    QPointer<QWidget> m_liste;
    QPointer<ModeleListe<AppIndisponibilite>> m_modele;
    QPushButton* m_ajouter = nullptr;
};
