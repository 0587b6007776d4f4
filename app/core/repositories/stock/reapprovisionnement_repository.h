#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/stock/app_article_reappro.h"

class BaseDocuments;
class BonCommandeRepository;
class Horloge;

// The shop's restocking: the articles in stock alert with the quantity to order, a re-adjustment of an
// article's thresholds from its sales of the last 30 days, and draft purchase orders per principal
// supplier made from a selection. One-shot reads of the client kit only; it writes nothing itself (the
// orders go through BonCommandeRepository). A value of the wrong kind fails the operation. Every
// operation takes the shop id.
class ReapprovisionnementRepository final
{
public:
    ReapprovisionnementRepository(BaseDocuments& documents, const Horloge& horloge);

    // Most urgent first.
    QCoro::Task<QList<AppArticleReappro>> listerArticlesEnAlerte(QString boutiqueId) const;
    QCoro::Task<AppSuggestionReajustement> suggererReajustement(AppArticleReappro article,
                                                                QString boutiqueId) const;
    // One draft per principal supplier (and one for the articles without), in the order of their first
    // article; the id of each order is drawn before its creation, so the result names every order created.
    QCoro::Task<AppResultatGenerationBc>
    genererBonsCommandeDepuisSelection(QList<AppArticleReappro> selection,
                                       QString auteurUid,
                                       BonCommandeRepository& bons,
                                       QString boutiqueId) const;

private:
    // The alternative price of that supplier when the article lists one, else its principal price, else 0.
    QCoro::Task<Nombre> _resoudrePrixAchat(QString boutiqueId,
                                           AppArticleReappro article,
                                           std::optional<QString> fournisseurId) const;

    BaseDocuments& m_documents;
    const Horloge& m_horloge;
};
