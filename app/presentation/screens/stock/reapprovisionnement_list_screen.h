#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>

#include "app/data/models/stock/app_article_reappro.h"
#include "platform/state/vue_observatrice.h"

class QVBoxLayout;
class QWidget;
struct AppArticle;

// The shop's articles in stock alert ("Réapprovisionnement", refresh "actualiser"), most urgent first:
// the search box, one row per article ("ligneReappro": checkbox "selection", "nomArticle", badge
// "badgeUrgence", "referenceArticle", "stockArticle", "quantiteSuggeree", "fournisseurArticle"), and the
// bar "genererBons" for the ticked articles, which creates one draft purchase order per supplier after
// the summary dialog "dialogueGeneration"; per row "modifierSeuils" (dialog "dialogueSeuils") and
// "suggererReajustement" (dialogs "suggestionIndisponible" and "dialogueReajustement"). The error of the last
// action ("erreur") stands in the list's place until the next load.
class ReapprovisionnementListScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReapprovisionnementListScreen)

public:
    explicit ReapprovisionnementListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~ReapprovisionnementListScreen() override;

    // Rounded to the nearest whole number, halves away from zero.
    static QString texteArrondi(Nombre n);

private:
    void afficher();
    void remplacerCorps(QWidget* corps);
    QWidget* ligne(const AppArticleReappro& article, QWidget* parent);
    QCoro::Task<> charger();
    QCoro::Task<> generer();
    // The article as stored, none without shop, user or document.
    QCoro::Task<std::optional<AppArticle>> lireArticle(QString boutiqueId, QString articleId);
    // config_stock written whole with these thresholds, the article's other settings passed back unchanged;
    // the message on success and a reload, "Erreur : " otherwise.
    QCoro::Task<> ecrireSeuils(AppArticle article,
                               Nombre seuilMin,
                               std::optional<Nombre> seuilMax,
                               std::optional<Nombre> lotCommande,
                               std::optional<Nombre> delaiReappro,
                               QString succes);
    QCoro::Task<> modifierSeuils(AppArticleReappro article);
    QCoro::Task<> suggererReajustement(AppArticleReappro article);

    QList<AppArticleReappro> m_articles;
    QSet<QString> m_selection;
    bool m_chargement = true;
    bool m_occupe = false;
    std::optional<QString> m_erreur;
    std::optional<bool> m_permisVoir;
    bool m_permisGenerer = false;
    bool m_permisSeuils = false;
    bool m_permisReajustement = false;
    bool m_chargementDemande = false;

    QWidget* m_barre = nullptr;
    QPointer<QWidget> m_corps;
    QVBoxLayout* m_zoneCorps = nullptr;
    QWidget* m_pied = nullptr;
    QVBoxLayout* m_colonnePied = nullptr;
};
