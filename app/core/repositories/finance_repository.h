#pragma once

#include <memory>

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QString>

class BaseDocuments;
class ContexteCalculFinance;
struct AppKpisFinanciers;

// The key figures of a period from the backend's daily aggregates and the shop's current state, read
// through one run's context. Reads only; keeps nothing but the document database, which must outlive it.
class FinanceRepository final
{
public:
    explicit FinanceRepository(BaseDocuments& documents);

    // The aggregate days are the calendar dates of debut to fin (none when fin's is earlier), all requested
    // before any is awaited; then the expenses (counted with debut and fin as given), the physical articles,
    // the stocks (only with an active physical article), the clients, the shop and the suppliers, each
    // awaited before the next. Missing documents and fields count 0; a field that is not a number fails.
    QCoro::Task<AppKpisFinanciers>
    calculerKpis(std::shared_ptr<ContexteCalculFinance> contexte, QDateTime debut, QDateTime fin) const;

    // A new context of this repository's document database for the shop.
    std::shared_ptr<ContexteCalculFinance> nouveauContexte(const QString& boutiqueId) const;

    // "2024-03-05".
    static QString _formatDate(const QDate& jour);
    // Every figure 0.
    static AppKpisFinanciers kpisVides();

private:
    BaseDocuments& m_documents;
};
