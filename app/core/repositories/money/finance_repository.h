#pragma once

#include <memory>

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

class BaseDocuments;
class ContexteCalculFinance;
class Horloge;
class InstantaneDocument;
struct AppAnalyseEmploye;
struct AppBreakingPoint;
struct AppKpisFinanciers;
struct AppPointEvolution;
struct AppRemisesParEmploye;
struct AppRepartitionCategorie;
struct AppRepartitionModePaiement;
struct AppTopArticles;

// The key figures of a period from the backend's daily aggregates and the shop's current state, read
// through one run's context, and the break-even and breakdowns of a period. Reads only; keeps nothing but
// the document database and the clock, which must outlive it. A context, when given, must belong to the
// shop asked for.
class FinanceRepository final
{
public:
    FinanceRepository(BaseDocuments& documents, const Horloge& horloge);

    // The aggregate days are the calendar dates of debut to fin (none when fin's is earlier), read through
    // the context by one query; then the expenses (counted with debut and fin as given), the physical
    // articles, the stocks (only with an active physical article), the clients, the shop and the suppliers,
    // each awaited before the next, all but the stocks asked with the aggregates. Missing documents and
    // fields count 0; a field that is not a number fails.
    QCoro::Task<AppKpisFinanciers>
    calculerKpis(std::shared_ptr<ContexteCalculFinance> contexte, QDateTime debut, QDateTime fin) const;

    // From the period's key figures; the projected date counts whole days from debut to now, plus one.
    QCoro::Task<AppBreakingPoint> calculerBreakingPoint(std::shared_ptr<ContexteCalculFinance> contexte,
                                                        QDateTime debut,
                                                        QDateTime fin) const;
    // One point per day ("jour"), per week from Monday ("semaine") or per month (any other value), dated
    // on its first day within the period; read from the daily aggregates by one query, without a context.
    QCoro::Task<QList<AppPointEvolution>>
    calculerEvolution(QString boutiqueId, QDateTime debut, QDateTime fin, QString granularite) const;
    // Services and lines without article left out; each list cut to limite.
    QCoro::Task<AppTopArticles> calculerTopArticles(QString boutiqueId,
                                                    QDateTime debut,
                                                    QDateTime fin,
                                                    std::shared_ptr<ContexteCalculFinance> contexte = {},
                                                    int limite = 10) const;
    // The categories read at each call; the articles at most once, for a line without categorie_id.
    QCoro::Task<QList<AppRepartitionCategorie>>
    calculerRepartitionCategories(QString boutiqueId,
                                  QDateTime debut,
                                  QDateTime fin,
                                  std::shared_ptr<ContexteCalculFinance> contexte = {}) const;
    // Largest first; names from resoudreNomsCollaborateurs, "Collaborateur" for any not resolved (a failed
    // call included, which is not reported).
    QCoro::Task<QList<AppAnalyseEmploye>>
    calculerAnalyseEmployes(QString boutiqueId,
                            QDateTime debut,
                            QDateTime fin,
                            std::shared_ptr<ContexteCalculFinance> contexte = {}) const;
    QCoro::Task<QList<AppRepartitionModePaiement>>
    calculerRepartitionModesPaiement(QString boutiqueId,
                                     QDateTime debut,
                                     QDateTime fin,
                                     std::shared_ptr<ContexteCalculFinance> contexte = {}) const;
    // In order of first appearance.
    QCoro::Task<QList<AppRemisesParEmploye>>
    calculerRemisesParEmploye(QString boutiqueId,
                              std::shared_ptr<ContexteCalculFinance> contexte,
                              QDateTime debut,
                              QDateTime fin) const;
    // The validated sales from debut to 23:59:59.999 of fin's date: through the context when given, else
    // by a query of their own.
    QCoro::Task<QList<InstantaneDocument>>
    _ecouterVentesValideesPeriode(QString boutiqueId,
                                  std::shared_ptr<ContexteCalculFinance> contexte,
                                  QDateTime debut,
                                  QDateTime fin) const;

    // A new context of this repository's document database for the shop.
    std::shared_ptr<ContexteCalculFinance> nouveauContexte(const QString& boutiqueId) const;

    // "2024-03-05".
    static QString _formatDate(const QDate& jour);
    // Every figure 0.
    static AppKpisFinanciers kpisVides();

private:
    BaseDocuments& m_documents;
    const Horloge& m_horloge;
};
