#pragma once

#include <optional>

#include <QPointer>
#include <QString>

#include "platform/state/vue_observatrice.h"

class ListSearchField;
class QNetworkAccessManager;
class QPushButton;
class QVBoxLayout;

// The active shop's articles, from the cache (works offline): a search by name, reference or barcode
// ("Rechercher ou scanner un code-barres..."), one CarteArticle per article ("listeArticles"), "Aucun
// article." ("aucunArticle") when the shop has none. Needs voir_stock ("— Accès restreint —" without it);
// with creer_modifier_article, the add button ("boutonAjouterArticle") and a tap that opens the article
// as the backend has it ("Article introuvable." when it does not).
class ArticlesListScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ArticlesListScreen)

public:
    explicit ArticlesListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~ArticlesListScreen() override;

    bool ouvertureEnCours() const { return m_ouvertureEnCours; }

private:
    void construire(Lecteur& l);
    void remplacerCorps(QWidget* corps);
    QCoro::Task<> ouvrirEdition(QString boutiqueId, QString articleId);

    QPointer<QWidget> m_corps;
    QPointer<ListSearchField> m_recherche;
    std::optional<QString> m_boutiqueListe;
    QVBoxLayout* m_zoneCorps = nullptr;
    QPushButton* m_ajouter = nullptr;
    QNetworkAccessManager* m_reseau = nullptr;
    bool m_ouvertureEnCours = false;
};
