#pragma once

#include <memory>

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include "app/domain/diagnostic/calcul_pertes.h"
#include "app/domain/diagnostic/calcul_stock_diagnostic.h"
#include "app/domain/diagnostic/diagnostic_models.h"
#include "platform/values/valeur.h"

class BaseDocuments;
class BoutiqueRepository;
class ChargeRepository;
class ClientRepository;
class ContexteCalculFinance;
class FinanceRepository;
class Horloge;
class InstantaneDocument;
class ObjectifRepository;

struct StockDiagnostic {
    QList<ArticleDormant> articlesDormants;
    QList<LotProchePeremption> lotsProchesPeremption;
};

// The diagnostic's reads of the backend: the month's figures gathered into a diagnostic, the stock health
// and the losses of a period. Reads only. Keeps the shops' raw stock documents until it is rebuilt; the
// database and the clock must outlive it.
class DiagnosticRepository final
{
public:
    struct PrpEtNoms {
        QHash<QString, QString> noms;
        QHash<QString, double> prp;
    };

    DiagnosticRepository(std::shared_ptr<FinanceRepository> finance,
                         std::shared_ptr<ObjectifRepository> objectifs,
                         std::shared_ptr<ChargeRepository> charges,
                         std::shared_ptr<BoutiqueRepository> boutiques,
                         std::shared_ptr<ClientRepository> clients,
                         BaseDocuments& documents,
                         const Horloge& horloge);

    // The current month's figures, each read awaited before the next, through the caller's context;
    // any failed read but the collaborators' names fails the whole.
    QCoro::Task<ResultatDiagnostic> calculerDiagnostic(QString boutiqueId,
                                                       std::shared_ptr<ContexteCalculFinance> contexte,
                                                       bool voirConseilsCollaborateurs);
    // The rule input of calculerDiagnostic, gathered whatever mode the engine then runs in.
    QCoro::Task<ContexteDiagnostic> _contexteDiagnostic(QString boutiqueId,
                                                        std::shared_ptr<ContexteCalculFinance> contexte,
                                                        bool voirConseilsCollaborateurs);
    // The cached stock documents unless forcer, then the physical articles.
    QCoro::Task<StockDiagnostic> lireStockDiagnostic(QString boutiqueId, bool forcer = false);
    // The movements from debut's day at 00:00:00.000 to fin's at 23:59:59.999, then the physical articles.
    QCoro::Task<PertesPeriode> lirePertes(QString boutiqueId, QDate debut, QDate fin);

    // Each stock document as a map: "id" first, then its fields (a field "id" wins). Cached per shop;
    // a failed read keeps the earlier entry.
    QCoro::Task<QList<Carte>> _lireStocksBruts(QString boutiqueId, bool forcer);
    // The physical articles' names (the id when missing) and cost prices (0 when missing); never cached.
    QCoro::Task<PrpEtNoms> _lirePrpEtNoms(QString boutiqueId) const;
    static MouvementStockBrut _mouvementBrutDepuis(const Carte& donnees);

    // The previous month's window up to today's day number, its end kept within that month.
    static std::pair<QDateTime, QDateTime> fenetreMoisPrecedent(const QDateTime& maintenant);

private:
    QCoro::Task<QList<MouvementStockBrut>>
    lireMouvements(QString boutiqueId, QDateTime debut, QDateTime fin) const;
    QCoro::Task<QList<ChargeCategoriePeriode>> chargesParCategorie(QString boutiqueId,
                                                                   QDateTime debutMois,
                                                                   QDateTime maintenant,
                                                                   QDateTime creation) const;
    QCoro::Task<QList<ObjectifActifPeriode>> objectifsActifs(std::shared_ptr<ContexteCalculFinance> contexte,
                                                             QDateTime debutMois,
                                                             QDateTime maintenant) const;
    QCoro::Task<> collaborateurs(ContexteDiagnostic& c,
                                 QString boutiqueId,
                                 std::shared_ptr<ContexteCalculFinance> contexte,
                                 QDateTime debutMois) const;

    std::shared_ptr<FinanceRepository> m_finance;
    std::shared_ptr<ObjectifRepository> m_objectifs;
    std::shared_ptr<ChargeRepository> m_charges;
    std::shared_ptr<BoutiqueRepository> m_boutiques;
    std::shared_ptr<ClientRepository> m_clients;
    BaseDocuments& m_documents;
    const Horloge& m_horloge;
    QHash<QString, QList<Carte>> _cacheStocks;
};
