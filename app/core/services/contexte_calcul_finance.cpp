/*
 * Reads the documents of one shop that finance calculations need and shares the reads between
 * them. Each read is kept in a ResultatPartage the first time it is asked for, and later requests
 * wait on that same result; none of these methods clears it. Daily aggregates and sales are kept
 * by window, a wider window serving the narrower ones it covers. The BaseDocuments pointer is not
 * owned and is used by the reads, so it must outlive them.
 */
#include "app/core/services/contexte_calcul_finance.h"

#include "platform/cloud/base_documents.h"
#include "platform/cloud/requete_cloud.h"

namespace
{

QCoro::Task<RequetePartagee> lireRequete(BaseDocuments* documents, RequeteCloud requete)
{
    QCoro::Task<InstantaneRequete> lecture = documents->lire(std::move(requete));
    co_return std::make_shared<const InstantaneRequete>(co_await std::move(lecture));
}

QCoro::Task<InstantaneDocument> lireDocument(BaseDocuments* documents, QString chemin)
{
    QCoro::Task<InstantaneDocument> lecture = documents->lire(documents->document(chemin));
    co_return co_await std::move(lecture);
}

} // namespace

AgregatsJournaliers::AgregatsJournaliers(QDate premier, std::shared_ptr<const Jours> jours)
    : m_premier(premier)
    , m_jours(std::move(jours))
{
}

// The position in the run is the number of days since its first: in a run starting on 1 March, 3
// March is entry 2. A day outside the run, an invalid one or one without a document gives an empty
// map. Validity is tested because daysTo gives 0 for an invalid date, which would pass for the
// first day.
const Carte& AgregatsJournaliers::du(const QDate& jour) const
{
    // Static, so that the reference returned for an absent day stays valid after the call.
    static const Carte vide;
    const qint64 i = m_premier.isValid() && jour.isValid() ? m_premier.daysTo(jour) : -1;
    const Carte* carte =
        m_jours && i >= 0 && i < qint64(m_jours->parJour.size()) ? m_jours->parJour[std::size_t(i)] : nullptr;
    return carte ? *carte : vide;
}

QCoro::Task<AgregatsJournaliers> lireAgregatsJournaliers(
    BaseDocuments* documents, QString boutiqueId, QDate premier, QDate dernier, SourceLecture source)
{
    // Both ends count: 1 and 3 March are 2 days apart, hence 3 entries. A last day before the
    // first gives an empty run and no read.
    const qint64 nbJours = premier.daysTo(dernier) + 1;
    if (nbJours <= 0)
        co_return AgregatsJournaliers(premier, std::make_shared<const AgregatsJournaliers::Jours>());
    const QString format = QStringLiteral("yyyy-MM-dd");
    const QString collection = QStringLiteral("boutiques/%1/agregats_journaliers").arg(boutiqueId);
    const auto nom = [&](const QDate& jour) {
        return Valeur(collection + QLatin1Char('/') + jour.toString(format));
    };
    // The day is the document's id, so the range is set on the name. Zero-padded year, month and
    // day sort as text in date order, which lets two text bounds select the days between them.
    const RequeteCloud requete =
        RequeteCloud(documents->collection(collection))
            .filtrer(QStringLiteral("__name__"), OperateurFiltre::SuperieurOuEgal, nom(premier))
            .filtrer(QStringLiteral("__name__"), OperateurFiltre::InferieurOuEgal, nom(dernier));
    QCoro::Task<InstantaneRequete> lecture = documents->lire(requete, source);
    auto jours = std::make_shared<AgregatsJournaliers::Jours>();
    // Stored in its final place before parJour takes the addresses of its documents' data. Both
    // live in the same shared object, so the pointers last as long as any copy of the run.
    jours->lus = co_await std::move(lecture);
    // Entries start null, so a day without a document stays absent instead of shifting the days
    // after it.
    jours->parJour.resize(std::size_t(nbJours));
    for (const InstantaneDocument& d : jours->lus.documents) {
        const qint64 i = premier.daysTo(QDate::fromString(d.id(), Qt::ISODate));
        if (d.existe() && i >= 0 && i < nbJours)
            jours->parJour[std::size_t(i)] = &d.donnees();
    }
    co_return AgregatsJournaliers(premier, std::move(jours));
}

ContexteCalculFinance::ContexteCalculFinance(BaseDocuments* documents, QString boutiqueId)
    : m_documents(documents)
    , m_boutiqueId(std::move(boutiqueId))
{
}

// The run given back can be wider than the one asked for: once 1 to 31 March is read, asking for 5
// to 10 March gives the whole month, indexed from the 1st. Look days up through du, never by
// counting from premier. Windows that merely overlap are not joined; the new one is read whole.
QCoro::Task<AgregatsJournaliers> ContexteCalculFinance::agregats(QDate premier, QDate dernier)
{
    for (const _FenetreAgregats& fenetre : m_agregats)
        if (fenetre.premier <= premier && dernier <= fenetre.dernier)
            return fenetre.agregats.attendre();
    // Recorded before its result is awaited, so a request made while the read is under way finds
    // the window and shares it.
    m_agregats.append(
        _FenetreAgregats{premier, dernier,
                         ResultatPartage<AgregatsJournaliers>(lireAgregatsJournaliers(
                             m_documents, m_boutiqueId, premier, dernier, SourceLecture::Defaut))});
    return m_agregats.back().agregats.attendre();
}

QCoro::Task<Carte> ContexteCalculFinance::agregatJour(QString cle)
{
    const QDate jour = QDate::fromString(cle, Qt::ISODate);
    QCoro::Task<AgregatsJournaliers> lecture = agregats(jour, jour);
    const AgregatsJournaliers run = co_await std::move(lecture);
    // Copied into the result while run still holds the map that du refers to.
    co_return run.du(jour);
}

RequeteCloud ContexteCalculFinance::requeteCollection(const QString& boutiqueId, const QString& nom)
{
    return RequeteCloud(RefCollection(QStringLiteral("boutiques/%1/%2").arg(boutiqueId, nom)));
}

RequeteCloud ContexteCalculFinance::requeteArticlesPhysiques(const QString& boutiqueId)
{
    return requeteCollection(boutiqueId, QStringLiteral("articles"))
        .filtrer(QStringLiteral("type"), OperateurFiltre::Egal, Valeur(QStringLiteral("physique")));
}

// The slot passed by reference decides the sharing. Once filled it ignores nom, so each slot must
// go with a single collection name.
QCoro::Task<RequetePartagee>
ContexteCalculFinance::collection(std::optional<ResultatPartage<RequetePartagee>>& lecture,
                                  const QString& nom)
{
    if (!lecture)
        lecture.emplace(lireRequete(m_documents, requeteCollection(m_boutiqueId, nom)));
    return lecture->attendre();
}

QCoro::Task<RequetePartagee> ContexteCalculFinance::charges()
{
    return collection(m_charges, QStringLiteral("charges"));
}

QCoro::Task<RequetePartagee> ContexteCalculFinance::articlesPhysiques()
{
    // Same first-use pattern as collection, written out because the query carries a filter on the
    // type.
    if (!m_articlesPhysiques)
        m_articlesPhysiques.emplace(lireRequete(m_documents, requeteArticlesPhysiques(m_boutiqueId)));
    return m_articlesPhysiques->attendre();
}

QCoro::Task<RequetePartagee> ContexteCalculFinance::stocks()
{
    return collection(m_stocks, QStringLiteral("stocks"));
}

QCoro::Task<RequetePartagee> ContexteCalculFinance::clients()
{
    return collection(m_clients, QStringLiteral("clients"));
}

QCoro::Task<RequetePartagee> ContexteCalculFinance::fournisseurs()
{
    return collection(m_fournisseurs, QStringLiteral("fournisseurs"));
}

QCoro::Task<RequetePartagee> ContexteCalculFinance::objectifs()
{
    return collection(m_objectifs, QStringLiteral("objectifs"));
}

QCoro::Task<InstantaneDocument> ContexteCalculFinance::boutique()
{
    if (!m_boutique)
        m_boutique.emplace(lireDocument(m_documents, QStringLiteral("boutiques/") + m_boutiqueId));
    return m_boutique->attendre();
}

QCoro::Task<QList<InstantaneDocument>> ContexteCalculFinance::ventesValidees(QDateTime debut, QDateTime fin)
{
    const Horodatage de = Horodatage::depuisQDateTime(debut);
    const Horodatage a = Horodatage::depuisQDateTime(fin);
    std::optional<ResultatPartage<RequetePartagee>> couvrante;
    // A window covers the request when it starts no later and ends no earlier. They are tried in
    // the order they were added, and the first that covers is enough.
    for (const _FenetreVentes& fenetre : m_fenetres)
        if (!(fenetre.debut > de) && !(fenetre.fin < a)) {
            // Held as a copy, so that the wait below does not depend on m_fenetres, to which
            // another call may append in the meantime.
            couvrante = fenetre.ventes;
            break;
        }
    if (!couvrante) {
        const RequeteCloud requete =
            RequeteCloud(m_documents->collection(QStringLiteral("boutiques/%1/ventes").arg(m_boutiqueId)))
                .filtrer(QStringLiteral("statut"), OperateurFiltre::Egal, Valeur(QStringLiteral("validee")))
                .filtrer(QStringLiteral("date"), OperateurFiltre::SuperieurOuEgal, Valeur(de))
                .filtrer(QStringLiteral("date"), OperateurFiltre::InferieurOuEgal, Valeur(a));
        m_fenetres.append(
            _FenetreVentes{de, a, ResultatPartage<RequetePartagee>(lireRequete(m_documents, requete))});
        couvrante = m_fenetres.back().ventes;
    }
    QCoro::Task<RequetePartagee> lecture = couvrante->attendre();
    const RequetePartagee ventes = co_await std::move(lecture);
    // The window may be wider than the request: with sales read for 1 to 31 March, asking for the
    // 10th to the 12th must keep just those.
    co_return _filtrer(ventes->documents, de, a);
}

QList<InstantaneDocument> ContexteCalculFinance::_filtrer(const std::vector<InstantaneDocument>& documents,
                                                          Horodatage debut,
                                                          Horodatage fin)
{
    QList<InstantaneDocument> gardes;
    for (const InstantaneDocument& d : documents) {
        const Valeur date = d.donnees().valeur(QStringLiteral("date"));
        // A document whose date is missing or not a timestamp is left out. Both bounds are
        // included, as in the query, so a sale dated exactly at fin is kept.
        if (date.estHorodatage() && !(date.versHorodatage() < debut) && !(date.versHorodatage() > fin))
            gardes.append(d);
    }
    return gardes;
}
