#pragma once

#include <optional>

#include <QCoroTask>
#include <QHash>
#include <QString>

#include "app/data/models/achats/app_reception.h"
#include "platform/state/vue_observatrice.h"

class QLabel;
class QVBoxLayout;
class SecondaryButton;

// "Détail de la réception": the reception as it was handed over, "Informations générales" (supplier,
// date, delivery note), the red "erreur", "Lier une sortie de trésorerie existante" ("boutonLierSortie",
// a progress indicator while a link runs) and "Lignes reçues" (one box "ligneRecue" per line; the real
// price only with voir_prix_achat_prp of stock).
class ReceptionDetailScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReceptionDetailScreen)

public:
    ReceptionDetailScreen(Conteneur& conteneur, AppReception reception, QWidget* parent = nullptr);
    ~ReceptionDetailScreen() override;

private:
    void afficher();
    void definirLiaison(bool enCours);
    QWidget* boiteLigne(const AppLigneReception& ligne, QWidget* parent) const;

    QCoro::Task<> _chargerDonnees();
    QCoro::Task<> _ouvrirDialogueLiaison();

    AppReception m_reception;
    bool m_chargement = true;
    bool m_liaison = false;
    std::optional<bool> m_permisPrix;
    QString m_nomFournisseur;
    QHash<QString, QString> m_nomsArticles;
    QHash<QString, QString> m_libellesEmplacements;

    QWidget* m_pageChargement = nullptr;
    QWidget* m_contenu = nullptr;
    QLabel* m_erreur = nullptr;
    SecondaryButton* m_lier = nullptr;
    QWidget* m_progressionLiaison = nullptr;
    QWidget* m_lignes = nullptr;
};
