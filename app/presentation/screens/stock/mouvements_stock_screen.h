#pragma once

#include <optional>

#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/boutique/app_employe.h"
#include "app/data/models/stock/app_mouvement_stock.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"

class ListSearchField;
class Observation;
class QVBoxLayout;

// The stock movements of one article ("Mouvements — " and its name), most recent first, searched by
// type, author and date ("Rechercher un mouvement..."), one row ("ligneMouvement") each. Needs
// voir_mouvements_stock ("— Accès restreint —", and no movement read, without it). An empty list says
// why ("aucunMouvement"): the warm-up's history phase, nothing recorded, or an article never read online.
class MouvementsStockScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MouvementsStockScreen)

public:
    MouvementsStockScreen(Conteneur& conteneur,
                          QString articleId,
                          QString nomArticle,
                          QWidget* parent = nullptr);
    ~MouvementsStockScreen() override;

private:
    void construire(Lecteur& l);
    void remplacerCorps(QWidget* corps);
    void suivreMouvements(const QString& boutiqueId);
    QCoro::Task<> chargerEmployes();
    QString nomAuteur(const AppMouvementStock& mouvement) const;

    QString m_articleId;
    QList<AppEmploye> m_employes;
    bool m_chargement = true;
    std::optional<QString> m_boutiqueSuivie;
    std::optional<QList<AppMouvementStock>> m_mouvements;
    Abonnement m_suivi;
    Observation* m_partie = nullptr;
    QPointer<QWidget> m_corps;
    QPointer<ListSearchField> m_recherche;
    QVBoxLayout* m_zoneCorps = nullptr;
};
