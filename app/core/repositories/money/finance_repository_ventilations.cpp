/*
 * Turns the validated sales of a period into breakdowns by article, category, employee, payment
 * mode and discount, and derives the break-even point and the evolution curve. The sales
 * breakdowns share one path: they await _ecouterVentesValideesPeriode, sum by key in order of
 * first appearance, then return one row per key, sorted largest first except for the discounts.
 * The break-even starts from calculerKpis and the evolution from the daily aggregates, so neither
 * goes through that sales list. The methods are coroutines that use the repository's members after
 * a wait, so the repository must stay alive until their tasks finish.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include <QHash>

#include "app/core/repositories/money/finance_repository.h"
#include "app/core/services/contexte_calcul_finance.h"
#include "app/core/services/noms_collaborateurs.h"
#include "app/core/utils/ventes/ca_ht_utils.h"
#include "app/data/models/money/app_analyses_financieres.h"
#include "app/data/models/money/app_kpis_financiers.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/system/horloge.h"

namespace
{

const QString quoiVente = QStringLiteral("Vente");

// A missing field counts as 0, so a line without qte or prf_enc still goes through the breakdown.
Nombre nombre(const Carte& donnees, const QString& cle)
{
    return lireNombre(donnees, cle, Nombre(0), quoiVente);
}

// base_ht when it is a number, else total_ttc, else 0.
Nombre baseVente(const Carte& vente)
{
    // Tested by type rather than by value, so a stored base_ht of 0 is kept: base_ht 0 with
    // total_ttc 120 gives 0, while an absent base_ht gives 120.
    const Valeur base = vente.valeur(QStringLiteral("base_ht"));
    return base.estNombre() ? Nombre::depuisValeur(base) : nombre(vente, QStringLiteral("total_ttc"));
}

// Sales without employe_id share the one key "inconnu", so they stay in the employee and discount
// totals instead of being dropped.
QString employeDe(const Carte& vente)
{
    return lireTexteOptionnel(vente, QStringLiteral("employe_id"), quoiVente)
        .value_or(QStringLiteral("inconnu"));
}

// Sums by key, keys in order of first appearance.
struct Totaux {
    // Holds each key once. The hash has no dependable iteration order, so callers must walk this
    // list to build their rows.
    QStringList ordre;
    QHash<QString, Nombre> montants;

    void ajouter(const QString& cle, Nombre montant)
    {
        // Must come before the += below, whose operator[] inserts the key. Adding B 5, A 3, B 2
        // leaves the order B, A with the sums 7 and 3.
        if (!montants.contains(cle))
            ordre.append(cle);
        montants[cle] += montant;
    }
};

// The member pointer names the figure to sort on. The sort is stable, so rows with equal figures
// keep their order of first appearance, and the comparison must stay strict for the algorithm to
// be valid.
template <typename T> void trierDecroissant(QList<T>& liste, Nombre T::*champ)
{
    std::stable_sort(liste.begin(), liste.end(),
                     [champ](const T& a, const T& b) { return a.*champ > b.*champ; });
}

// The path is taken by value so that it lives in the coroutine's frame while the read is pending;
// the database is only pointed to and must outlive the task.
QCoro::Task<InstantaneRequete> lireTout(BaseDocuments* documents, QString chemin)
{
    QCoro::Task<InstantaneRequete> lecture = documents->lire(RequeteCloud(documents->collection(chemin)));
    co_return co_await std::move(lecture);
}

} // namespace

QCoro::Task<QList<InstantaneDocument>> FinanceRepository::_ecouterVentesValideesPeriode(
    QString boutiqueId, std::shared_ptr<ContexteCalculFinance> contexte, QDateTime debut, QDateTime fin) const
{
    // The last millisecond of fin's date, as the piece's other period ends.
    const QDateTime finJour(fin.date(), QTime(23, 59, 59, 999));
    // On this path boutiqueId is not looked at: the context alone decides which shop is read.
    if (contexte) {
        QCoro::Task<QList<InstantaneDocument>> lecture = contexte->ventesValidees(debut, finJour);
        co_return co_await std::move(lecture);
    }
    // The lower bound keeps debut's time of day, unlike the upper one: with debut at 14:00, that
    // morning's sales are left out, and a sale at exactly 14:00 counts.
    const Horodatage de = Horodatage::depuisQDateTime(debut);
    const Horodatage a = Horodatage::depuisQDateTime(finJour);
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(QStringLiteral("boutiques/%1/ventes").arg(boutiqueId)))
            .filtrer(QStringLiteral("statut"), OperateurFiltre::Egal, Valeur(QStringLiteral("validee")))
            .filtrer(QStringLiteral("date"), OperateurFiltre::SuperieurOuEgal, Valeur(de))
            .filtrer(QStringLiteral("date"), OperateurFiltre::InferieurOuEgal, Valeur(a));
    QCoro::Task<InstantaneRequete> lecture = m_documents.lire(requete);
    const InstantaneRequete ventes = co_await std::move(lecture);
    // Converted to the same list type as the context path returns, so callers need not know which
    // one was taken.
    co_return QList<InstantaneDocument>(ventes.documents.begin(), ventes.documents.end());
}

QCoro::Task<AppBreakingPoint> FinanceRepository::calculerBreakingPoint(
    std::shared_ptr<ContexteCalculFinance> contexte, QDateTime debut, QDateTime fin) const
{
    QCoro::Task<AppKpisFinanciers> calcul = calculerKpis(contexte, debut, fin);
    const AppKpisFinanciers k = co_await std::move(calcul);
    AppBreakingPoint p;
    // Filled before the checks, so that a result returned early with a message still carries the
    // charges and the turnover.
    p.chargesEnc = k.chargesEnc;
    p.caEnc = k.caEnc;
    // Also protects the division by the turnover below, for zero as well as for a negative total.
    if (k.caEnc <= Nombre(0)) {
        p.message =
            QStringLiteral("Aucune vente sur cette période — le seuil de rentabilité ne peut pas être "
                           "calculé sans chiffre d'affaires de référence.");
        co_return p;
    }
    // From here on the figures are floating point. A gross margin of 400 on a turnover of 1000
    // gives a rate of 0.4, and charges of 300 then put the threshold at 300 / 0.4 = 750.
    const double taux = k.margeBruteEnc.versReel() / k.caEnc.versReel();
    p.tauxMarge = taux;
    // A zero rate would divide by zero below, and a negative one would give a negative threshold
    // that the turnover seems to have passed. The rate itself is already in the result.
    if (taux <= 0) {
        p.message =
            QStringLiteral("La marge est nulle ou négative sur cette période — le seuil de rentabilité "
                           "ne peut pas être atteint dans ces conditions, quel que soit le chiffre "
                           "d'affaires.");
        co_return p;
    }
    const double ca = k.caEnc.versReel();
    const double seuil = k.chargesEnc.versReel() / taux;
    p.seuilEnc = seuil;
    p.atteint = ca >= seuil;
    // Without charges the threshold is 0 and counts as fully reached instead of dividing by it.
    // The figure is not capped: 1000 against 750 gives about 133.
    p.progression = seuil > 0 ? ca / seuil * 100 : 100.0;
    if (!p.atteint) {
        const QDateTime maintenant = m_horloge.maintenantDateTime();
        // The current day counts as one: from 1 March 00:00 to 10 March 12:00 there are 9 whole
        // days, so 10. A start two days or more ahead gives a negative count, and the test below
        // then leaves the date unset.
        const qint64 jours = debut.msecsTo(maintenant) / (qint64(24) * 3600 * 1000) + 1;
        if (jours > 0 && ca / static_cast<double>(jours) > 0) {
            // At 600 over 10 days the pace is 60 a day; the 150 missing to reach 750 take 2.5
            // days, rounded up to 3.
            const double restants = std::ceil((seuil - ca) / (ca / static_cast<double>(jours)));
            p.dateEstimee = maintenant.addSecs(static_cast<qint64>(restants) * 24 * 3600);
        }
    }
    co_return p;
}

QCoro::Task<QList<AppPointEvolution>> FinanceRepository::calculerEvolution(QString boutiqueId,
                                                                           QDateTime debut,
                                                                           QDateTime fin,
                                                                           QString granularite) const
{
    QCoro::Task<AgregatsJournaliers> lecture =
        lireAgregatsJournaliers(&m_documents, boutiqueId, debut.date(), fin.date(), SourceLecture::Defaut);
    const AgregatsJournaliers agregats = co_await std::move(lecture);
    // Stays empty when fin's date is before debut's. Otherwise each day, week or month of the
    // period gets a point, even one without turnover.
    QList<AppPointEvolution> points;
    QDate groupe;
    const QString quoi = QStringLiteral("Agrégat journalier");
    // Day after day by calendar date, so that a daylight-saving change neither repeats nor skips a day.
    for (QDate jour = debut.date(); jour <= fin.date(); jour = jour.addDays(1)) {
        const Carte& agregat = agregats.du(jour);
        const Nombre ca = lireNombre(agregat, QStringLiteral("ca_enc"), Nombre(0), quoi);
        const Nombre cogs = lireNombre(agregat, QStringLiteral("cogs_enc"), Nombre(0), quoi);
        QDate cle = jour;
        // dayOfWeek runs from 1 on Monday to 7 on Sunday, so Thursday 7 March 2024 moves back 3
        // days to Monday 4 March.
        if (granularite == QLatin1String("semaine"))
            cle = jour.addDays(1 - jour.dayOfWeek());
        else if (granularite != QLatin1String("jour"))
            cle = QDate(jour.year(), jour.month(), 1);
        // Days come in ascending order, so those of one group are adjacent and comparing with the
        // last key is enough. The point takes the day and not the key: a weekly period starting on
        // Thursday 7 March has points on 7 March, then 11 March.
        if (points.isEmpty() || cle != groupe) {
            groupe = cle;
            points.append(AppPointEvolution{QDateTime(jour, QTime(0, 0)), Nombre(0), Nombre(0)});
        }
        points.back().caEnc += ca;
        points.back().margeEnc += ca - cogs;
    }
    co_return points;
}

QCoro::Task<AppTopArticles>
FinanceRepository::calculerTopArticles(QString boutiqueId,
                                       QDateTime debut,
                                       QDateTime fin,
                                       std::shared_ptr<ContexteCalculFinance> contexte,
                                       int limite) const
{
    QCoro::Task<QList<InstantaneDocument>> lecture =
        _ecouterVentesValideesPeriode(boutiqueId, contexte, debut, fin);
    const QList<InstantaneDocument> ventes = co_await std::move(lecture);
    // By article in order of first appearance: its last line's name, its margin and its quantity.
    struct Cumul {
        QString id;
        QString nom;
        Nombre marge;
        Nombre qte;
    };
    // The hash gives each article's index in the vector. Indices stay valid when the vector grows,
    // where pointers to its elements would not.
    std::vector<Cumul> cumuls;
    QHash<QString, std::size_t> rang;
    for (const InstantaneDocument& v : ventes)
        for (const Carte* ligne : cartesDeListe(v.donnees(), QStringLiteral("lignes"), quoiVente)) {
            const QString articleId =
                lireTexteOptionnel(*ligne, QStringLiteral("article_id"), quoiVente).value_or(QString());
            // A line without type counts as "physique" and is kept; only an explicit "service" is
            // excluded.
            if (articleId.isEmpty() || lireTexte(*ligne, QStringLiteral("type"), QStringLiteral("physique"),
                                                 quoiVente) == QLatin1String("service"))
                continue;
            const Nombre qte = nombre(*ligne, QStringLiteral("qte"));
            // prf_enc is a cost per unit, hence the multiplication: a line worth 50 with prf_enc
            // 12 and qte 3 leaves 14. Without prf_enc the whole amount counts as margin.
            const Nombre marge =
                htDeLigneDeVente(*ligne, v.donnees()) - nombre(*ligne, QStringLiteral("prf_enc")) * qte;
            auto place = rang.constFind(articleId);
            if (place == rang.cend()) {
                // The size before push_back is the index the new element will have, so the
                // insertion into the hash must come first.
                place = rang.insert(articleId, cumuls.size());
                cumuls.push_back(Cumul{articleId, {}, Nombre(0), Nombre(0)});
            }
            Cumul& c = cumuls[*place];
            c.marge += marge;
            c.qte += qte;
            // A line without nom_article puts the article's id here.
            c.nom = lireTexte(*ligne, QStringLiteral("nom_article"), articleId, quoiVente);
        }
    AppTopArticles top;
    top.parMarge.reserve(qsizetype(cumuls.size()));
    top.parVolume.reserve(qsizetype(cumuls.size()));
    // Both lists start with the same articles and differ only in the figure; each is then sorted
    // and cut by itself, so an article can appear in one and not in the other.
    for (const Cumul& c : cumuls) {
        top.parMarge.append(AppTopArticle{c.id, c.nom, c.marge});
        top.parVolume.append(AppTopArticle{c.id, c.nom, c.qte});
    }
    trierDecroissant(top.parMarge, &AppTopArticle::valeur);
    trierDecroissant(top.parVolume, &AppTopArticle::valeur);
    // Cutting must follow the sort, or the first articles met would be kept instead of the
    // largest. A list shorter than limite is returned whole.
    top.parMarge = top.parMarge.mid(0, limite);
    top.parVolume = top.parVolume.mid(0, limite);
    co_return top;
}

QCoro::Task<QList<AppRepartitionCategorie>> FinanceRepository::calculerRepartitionCategories(
    QString boutiqueId, QDateTime debut, QDateTime fin, std::shared_ptr<ContexteCalculFinance> contexte) const
{
    QCoro::Task<QList<InstantaneDocument>> lecture =
        _ecouterVentesValideesPeriode(boutiqueId, contexte, debut, fin);
    const QList<InstantaneDocument> ventes = co_await std::move(lecture);
    QCoro::Task<InstantaneRequete> lectureCategories =
        lireTout(&m_documents, QStringLiteral("boutiques/%1/categories").arg(boutiqueId));
    const InstantaneRequete categories = co_await std::move(lectureCategories);
    QHash<QString, QString> nomsCategories;
    // A category without nom is shown under its id.
    for (const InstantaneDocument& c : categories.documents)
        nomsCategories.insert(
            c.id(), lireTexte(c.donnees(), QStringLiteral("nom"), c.id(), QStringLiteral("Catégorie")));

    // Empty means not read yet, which differs from read without any article: a shop with no
    // articles is not queried again for each line.
    std::optional<QHash<QString, QString>> categorieArticle;
    Totaux totaux;
    for (const InstantaneDocument& v : ventes)
        for (const Carte* l : cartesDeListe(v.donnees(), QStringLiteral("lignes"), quoiVente)) {
            const Carte& ligne = *l;
            const QString articleId =
                lireTexteOptionnel(ligne, QStringLiteral("article_id"), quoiVente).value_or(QString());
            // Services are counted here, unlike in calculerTopArticles; only lines without an
            // article are skipped.
            if (articleId.isEmpty())
                continue;
            std::optional<QString> categorie =
                lireTexteOptionnel(ligne, QStringLiteral("categorie_id"), quoiVente);
            // The category recorded on the line wins over the one the article has now, so moving
            // an article leaves such lines where they were.
            if (!categorie) {
                if (!categorieArticle) {
                    QCoro::Task<InstantaneRequete> lectureArticles =
                        lireTout(&m_documents, QStringLiteral("boutiques/%1/articles").arg(boutiqueId));
                    // The wait happens in the middle of the loops; ventes is a local of the
                    // coroutine and therefore outlives the suspension.
                    const InstantaneRequete articles = co_await std::move(lectureArticles);
                    categorieArticle.emplace();
                    for (const InstantaneDocument& a : articles.documents) {
                        const Carte general = lireCarte(a.donnees(), QStringLiteral("infos_generales"),
                                                        QStringLiteral("Article"));
                        categorieArticle->insert(a.id(),
                                                 lireTexteOptionnel(general, QStringLiteral("categorie_id"),
                                                                    QStringLiteral("Article"))
                                                     .value_or(QStringLiteral("sans_categorie")));
                    }
                }
                // An article absent from the collection falls in the same "sans_categorie" group
                // as one that has no category.
                categorie = categorieArticle->value(articleId, QStringLiteral("sans_categorie"));
            }
            totaux.ajouter(*categorie, htDeLigneDeVente(ligne, v.donnees()));
        }
    QList<AppRepartitionCategorie> repartition;
    // Grouping is by id and the name is looked up only now, so an id with no matching category
    // keeps its own row, titled "Sans catégorie".
    for (const QString& id : totaux.ordre)
        repartition.append(AppRepartitionCategorie{nomsCategories.value(id, QStringLiteral("Sans catégorie")),
                                                   totaux.montants.value(id)});
    trierDecroissant(repartition, &AppRepartitionCategorie::montantEnc);
    co_return repartition;
}

QCoro::Task<QList<AppAnalyseEmploye>> FinanceRepository::calculerAnalyseEmployes(
    QString boutiqueId, QDateTime debut, QDateTime fin, std::shared_ptr<ContexteCalculFinance> contexte) const
{
    QCoro::Task<QList<InstantaneDocument>> lecture =
        _ecouterVentesValideesPeriode(boutiqueId, contexte, debut, fin);
    const QList<InstantaneDocument> ventes = co_await std::move(lecture);
    Totaux montants;
    QHash<QString, qint64> nombres;
    for (const InstantaneDocument& v : ventes) {
        const QString employe = employeDe(v.donnees());
        montants.ajouter(employe, baseVente(v.donnees()));
        ++nombres[employe];
    }
    // One call for all employees, made after the sums because it needs the complete list of keys;
    // each is passed once, and "inconnu" is among them when a sale had no employee.
    QCoro::Task<QHash<QString, QString>> resolution = resoudreNomsCollaborateurs(boutiqueId, montants.ordre);
    const QHash<QString, QString> noms = co_await std::move(resolution);
    QList<AppAnalyseEmploye> analyse;
    for (const QString& uid : montants.ordre) {
        analyse.append(AppAnalyseEmploye{uid, noms.value(uid, QStringLiteral("Collaborateur")),
                                         montants.montants.value(uid), nombres.value(uid)});
    }
    trierDecroissant(analyse, &AppAnalyseEmploye::montantEnc);
    co_return analyse;
}

QCoro::Task<QList<AppRepartitionModePaiement>> FinanceRepository::calculerRepartitionModesPaiement(
    QString boutiqueId, QDateTime debut, QDateTime fin, std::shared_ptr<ContexteCalculFinance> contexte) const
{
    QCoro::Task<QList<InstantaneDocument>> lecture =
        _ecouterVentesValideesPeriode(boutiqueId, contexte, debut, fin);
    const QList<InstantaneDocument> ventes = co_await std::move(lecture);
    Totaux totaux;
    // Sums the payments and not the sales: a sale settled with 60 in one mode and 40 in another
    // adds to both rows. A payment without mode counts as "especes".
    for (const InstantaneDocument& v : ventes)
        for (const Carte* paiement : cartesDeListe(v.donnees(), QStringLiteral("paiements"), quoiVente))
            totaux.ajouter(lireTexte(*paiement, QStringLiteral("mode"), QStringLiteral("especes"), quoiVente),
                           nombre(*paiement, QStringLiteral("montant")));
    QList<AppRepartitionModePaiement> repartition;
    for (const QString& mode : totaux.ordre)
        repartition.append(AppRepartitionModePaiement{mode, totaux.montants.value(mode)});
    trierDecroissant(repartition, &AppRepartitionModePaiement::montantEnc);
    co_return repartition;
}

QCoro::Task<QList<AppRemisesParEmploye>> FinanceRepository::calculerRemisesParEmploye(
    QString boutiqueId, std::shared_ptr<ContexteCalculFinance> contexte, QDateTime debut, QDateTime fin) const
{
    QCoro::Task<QList<InstantaneDocument>> lecture =
        _ecouterVentesValideesPeriode(boutiqueId, contexte, debut, fin);
    const QList<InstantaneDocument> ventes = co_await std::move(lecture);
    QList<AppRemisesParEmploye> remises;
    QHash<QString, qsizetype> rang;
    for (const InstantaneDocument& v : ventes) {
        const Carte& vente = v.donnees();
        const QString employe = employeDe(vente);
        if (!rang.contains(employe)) {
            rang.insert(employe, remises.size());
            remises.append(AppRemisesParEmploye{employe, Nombre(0), Nombre(0), 0});
        }
        // Taken only after the append above, since growing the list may move its elements.
        AppRemisesParEmploye& r = remises[rang.value(employe)];
        const Nombre remise = remisesLignesHtVente(vente) + remiseGlobaleHtVente(vente);
        r.remisesEnc += remise;
        // Adds the discount back to obtain the amount before it: a base_ht of 90 with 10 of
        // discounts gives a base of 100, against which the 10 can be compared.
        r.baseEnc += baseVente(vente) + remise;
        ++r.nbVentes;
    }
    co_return remises;
}
