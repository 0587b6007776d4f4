#pragma once

#include <optional>
#include <vector>

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QString>

#include "app/data/models/reference/app_devise.h"
#include "app/domain/entities/app_resultat_export.h"
#include "platform/values/horodatage.h"

class BaseDocuments;
class Carte;
class Horloge;
class InstantaneDocument;
class Nombre;
class Valeur;

// The shop's datasets as export tables. Every call reads afresh from the backend (one-shot reads,
// never the local copy) and writes nothing; a failed read or a value of the wrong kind fails it whole.
class ExportRepository
{
public:
    ExportRepository(BaseDocuments& documents, const Horloge& horloge)
        : m_documents(documents)
        , m_horloge(horloge)
    {
    }

    QCoro::Task<AppResultatExport>
    exporterVentes(QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise);
    QCoro::Task<AppResultatExport>
    exporterVentesDetail(QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise);
    QCoro::Task<AppResultatExport>
    exporterTresorerie(QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise);
    QCoro::Task<AppResultatExport>
    exporterRdv(QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise);

    QCoro::Task<AppResultatExport> exporterCatalogueArticles(QString boutiqueId, AppDevise devise);
    QCoro::Task<AppResultatExport> exporterLotsPeremption(QString boutiqueId);
    QCoro::Task<AppResultatExport>
    exporterMouvementsStock(QString boutiqueId, QDateTime debut, QDateTime fin);
    QCoro::Task<AppResultatExport>
    exporterInventaires(QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise);

    QCoro::Task<AppResultatExport>
    exporterReceptions(QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise);
    QCoro::Task<AppResultatExport>
    exporterBonsCommandeFournisseur(QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise);
    QCoro::Task<AppResultatExport> exporterFournisseursDettes(QString boutiqueId, AppDevise devise);

    QCoro::Task<AppResultatExport> exporterClients(QString boutiqueId, AppDevise devise);
    QCoro::Task<AppResultatExport>
    exporterCharges(QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise);
    // By day, week or month over whole local days; the stock value and the receivables of today on the
    // last row.
    QCoro::Task<AppResultatExport>
    exporterRapportFinancierPeriodique(QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise);
    QCoro::Task<AppResultatExport>
    exporterProductions(QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise);
    QCoro::Task<AppResultatExport>
    exporterPrestations(QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise);

    // The selling price with VAT of an article's infos_generales: HT without VAT, else the stored TTC,
    // else computed at a valid rate, else HT. Fails with the VAT computation's error on bad decimals.
    static Nombre _prixVenteTtcArticle(const Carte& infos, const AppDevise& devise);

private:
    friend class TestExportRepository;

    // Label by document id of one look-up collection.
    using Noms = QHash<QString, QString>;

    // A timestamp, integer milliseconds or ISO 8601 text; none for anything else.
    static std::optional<Horodatage> _resoudreDate(const Valeur& valeur);
    static QString _formaterJour(const std::optional<Horodatage>& instant);
    // "18 %", "19,25 %".
    static QString _texteTaux(Nombre taux);
    // The last microsecond before the local midnight that follows the end's day.
    static Horodatage _borneSuperieure(const QDateTime& fin);
    static QString _nom(const Noms& noms, const QString& id, const QString& sansDocument);
    static QString _chemin(const QString& boutiqueId, const QString& collection);
    // Start <= instant <= the end's upper bound, to the microsecond.
    static bool
    _dansPeriode(const std::optional<Horodatage>& instant, const QDateTime& debut, const QDateTime& fin);

    QCoro::Task<std::vector<InstantaneDocument>>
    _lirePeriode(QString boutiqueId, QString collection, QString champ, QDateTime debut, QDateTime fin);
    QCoro::Task<std::vector<InstantaneDocument>> _lireTout(QString chemin);
    QCoro::Task<Noms> _nomsClients(QString boutiqueId);
    QCoro::Task<Noms> _nomsEmployes(QString boutiqueId);
    QCoro::Task<Noms> _nomsFournisseurs(QString boutiqueId);
    QCoro::Task<Noms> _nomsArticles(QString boutiqueId);
    QCoro::Task<Noms> _libellesEmplacements(QString boutiqueId);
    // `collection` is "categories" (articles) or "categories_charges" (expenses).
    QCoro::Task<Noms> _nomsCategories(QString boutiqueId, QString collection);

    QCoro::Task<AppResultatExport>
    _exporterVentes(QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise, bool parLigne);

    BaseDocuments& m_documents;
    const Horloge& m_horloge;
};
