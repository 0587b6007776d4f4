#pragma once

#include <QString>

#include "app/presentation/widgets/ecrans/ecran_liste_boutique.h"

class QNetworkAccessManager;

// The active shop's articles, from the cache (works offline): a search by name, reference or barcode
// ("Rechercher ou scanner un code-barres..."), one CarteArticle per article ("listeArticles"), "Aucun
// article." ("aucunArticle") when the shop has none. Needs voir_stock ("— Accès restreint —" without it);
// with creer_modifier_article, the add button ("boutonAjouterArticle") and a tap that opens the article
// as the backend has it ("Article introuvable." when it does not).
class ArticlesListScreen final : public EcranListeBoutique
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ArticlesListScreen)

public:
    explicit ArticlesListScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~ArticlesListScreen() override;

private:
    void construire(Lecteur& l);
    QCoro::Task<> ouvrirEdition(QString boutiqueId, QString articleId);

    QNetworkAccessManager* m_reseau = nullptr;
};
