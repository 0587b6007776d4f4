/*
 * Declares the processing panel as a single class whose methods are spread over several source
 * files, with three helpers that make its labels and buttons. Its fields hold the request and its
 * conversion, the client search, and the widgets with the subscription to the client.
 */
#pragma once

// Internal to the processing panel (panneau_traitement_*.cpp); other code opens it through
// panneau_traitement_demande.h.

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/core/utils/demande_avancement.h"
#include "app/data/models/app_client.h"
#include "app/domain/entities/app_demande_catalogue.h"
#include "app/presentation/theme/app_text_styles.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"

class QDialog;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The name is optional, the style defaults to body text; the label belongs to the given parent.
QLabel* lignePanneau(const QString& contenu,
                     QWidget* parent,
                     const StyleTexte& style = AppTextStyles::texteCourant(),
                     const QString& nom = {});
QLabel* erreurPanneau(const QString& contenu, QWidget* parent, const QString& nom);
QPushButton* boutonPanneau(const QString& libelle, const QString& nom, QWidget* parent);

// The panel: its state and its frame, rebuilt whenever the state, a permission or the connectivity
// changes. The dialog it sits in is its parent.
class PanneauTraitement final : public VueObservatrice
{
public:
    PanneauTraitement(Conteneur& conteneur,
                      QString boutiqueId,
                      AppDemandeCatalogue demande,
                      QDialog* dialogue);

    // Nothing created by a form waits to be attached.
    bool rienEnAttente() const { return true; }
    QCoro::Task<> fermer();

private:
    AvancementDemande avancement() const;
    void construire();

    void sectionClient(QWidget* page, QVBoxLayout* colonne);
    void casSansClient(QWidget* page, QVBoxLayout* colonne, bool avecTelephone);
    void suivreClient();
    QCoro::Task<> rechercher();
    // Takes its strings by value: a coroutine keeps its own copies, while a reference could dangle
    // after the first suspension.
    QCoro::Task<> relier(QString clientId, bool ficheCreee, QString libelle);
    QCoro::Task<> creerFiche();

    QCoro::Task<> marquerTraitee();

    // Not owned. It is the parent of the panel, so it lives at least as long as the panel's own
    // code needs it.
    QDialog* m_dialogue;
    QString m_boutiqueId;
    AppDemandeCatalogue m_demande;
    std::optional<QString> m_clientId;
    bool m_ficheCreee = false;
    QList<AppElementConversion> m_elements;
    bool m_occupe = false;
    std::optional<QString> m_erreur;
    bool m_permissionClient = false;
    bool m_enLigne = false;

    bool m_recherche = false;
    bool m_rechercheFaite = false;
    std::optional<QString> m_erreurRecherche;
    QList<AppClient> m_fichesTrouvees;
    std::optional<QString> m_ficheCreeeNonReliee;
    QString m_libelleFicheCreee;

    QVBoxLayout* m_colonne = nullptr;
    // Becomes null by itself when the body is destroyed, so it can be tested before use.
    QPointer<QWidget> m_corps;
    std::optional<QString> m_clientSuivi;
    std::optional<AppClient> m_client;
    Abonnement m_suiviClient;
};
