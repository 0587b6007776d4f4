#pragma once

#include <optional>

#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/local/tables/emplacements_table.h"
#include "app/data/local/tables/stocks_table.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"

class ListSearchField;
class Observation;
class QVBoxLayout;

// The lots of one article as the cache holds them ("Lots — " and its name): one row ("ligneLot") per
// lot, searched by number and location name ("Rechercher un lot..."), "Aucun lot enregistré."
// ("aucunLot") when there is none. The button "boutonNettoyerLots" removes the article's empty lots
// from the backend after a confirmation; the list follows the cache.
class LotsArticleScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LotsArticleScreen)

public:
    LotsArticleScreen(Conteneur& conteneur, QString articleId, QString nomArticle, QWidget* parent = nullptr);
    ~LotsArticleScreen() override;

private:
    void construire(Lecteur& l);
    void remplacerCorps(QWidget* corps);
    QCoro::Task<> chargerEmplacements();
    QCoro::Task<> nettoyerLotsVides();
    QString nomEmplacement(const QString& emplacementId) const;

    QString m_articleId;
    QList<EmplacementsTableData> m_emplacements;
    bool m_chargement = true;
    // The stock row once the stream gave one (itself optional), or its error.
    std::optional<std::optional<StocksTableData>> m_stock;
    std::optional<QString> m_erreur;
    Abonnement m_suivi;
    Observation* m_partie = nullptr;
    QPointer<QWidget> m_corps;
    QPointer<ListSearchField> m_recherche;
    QVBoxLayout* m_zoneCorps = nullptr;
    QWidget* m_nettoyer = nullptr;
};
