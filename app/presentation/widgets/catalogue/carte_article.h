#pragma once

#include <QPushButton>

#include "app/data/local/tables/articles_table.h"
#include "platform/state/abonnement.h"

class BaseDocuments;
class OperationsEnAttenteDao;
class QLabel;
class QNetworkAccessManager;

// One article of the list ("carteArticle"): its photo (40×40) or its type's icon ("imageArticle"), the
// type badge ("badgeType"), the pending badge ("badgePendant"), the name ("nomArticle"), the reference and
// price ("refPrix") and, for a physical good, the stock pill ("piluleStock", read once from the backend).
// The pending badge follows the queue live. A click is the caller's (clicked).
class CarteArticle final : public QPushButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CarteArticle)

public:
    CarteArticle(const ArticlesTableData& article,
                 const QString& libellePrix,
                 BaseDocuments& documents,
                 const OperationsEnAttenteDao& file,
                 QNetworkAccessManager* reseau,
                 QWidget* parent = nullptr);

    // From the card's layout (a push button would size itself from its own text).
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void suivreFile(const OperationsEnAttenteDao& file);
    void mettreAJourBadgePendant();
    QCoro::Task<> lireStock(BaseDocuments* documents, QString chemin);
    QCoro::Task<> chargerPhoto(QNetworkAccessManager* reseau, QString adresse);

    ArticlesTableData m_article;
    bool m_creationEnAttente = false;
    bool m_modificationEnAttente = false;
    Abonnement m_creation;
    Abonnement m_modification;
    QLabel* m_image = nullptr;
    QLabel* m_badgePendant = nullptr;
    QLabel* m_stock = nullptr;
};
