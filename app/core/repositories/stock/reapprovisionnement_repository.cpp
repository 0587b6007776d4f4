/*
 * Finds the articles to restock, suggests new thresholds from recent sales and turns a selection
 * into purchase orders. The alert list joins three collections of the shop in memory: active
 * physical articles, stocks in alert and suppliers. Its records then feed the two other
 * operations, which read the article again for what a record does not hold, the restocking delay
 * or the purchase price. Orders are created one by one through the BonCommandeRepository given by
 * the caller, which must stay alive until the task ends. Time comes from the injected clock.
 */
#include "app/core/repositories/stock/reapprovisionnement_repository.h"

#include <QHash>
#include <QSet>

#include "app/core/repositories/achats/bon_commande_repository.h"
#include "app/core/services/rest/firestore_rest_commit_service.h"
#include "app/data/models/achats/app_ligne_bon_commande.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/system/horloge.h"

namespace
{
const QString quoi = QStringLiteral("Réapprovisionnement");
// Used for the query's window, for the daily average and in the message, so changing it here keeps
// the three consistent.
constexpr int fenetreJours = 30;
// The minimum counts distinct sales, not units sold: one sale of 50 units is still one.
constexpr int ventesMinimum = 5;

QString chemin(const QString& boutiqueId, const QString& collection)
{
    return QStringLiteral("boutiques/%1/%2").arg(boutiqueId, collection);
}

// Builds one record from the article, its stock and the suppliers already loaded, without any
// further read. seuilMin is passed in because the caller has read it to decide whether the article
// belongs in the list.
AppArticleReappro enregistrement(const QString& id,
                                 const Carte& article,
                                 const Carte& stock,
                                 const QHash<QString, Carte>& fournisseurs,
                                 Nombre seuilMin)
{
    const Carte generales = lireCarte(article, QStringLiteral("infos_generales"), quoi);
    const Carte configStock = lireCarte(article, QStringLiteral("config_stock"), quoi);
    const Carte configAchat = lireCarte(article, QStringLiteral("config_achat"), quoi);
    AppArticleReappro r;
    r.articleId = id;
    r.nom = lireTexte(generales, QStringLiteral("nom"), {}, quoi);
    r.reference = lireTexte(generales, QStringLiteral("ref"), {}, quoi);
    r.quantiteDisponible = lireNombre(stock, QStringLiteral("qte_disponible"), Nombre(0), quoi);
    r.seuilMin = seuilMin;
    r.seuilMax = lireNombreOptionnel(configStock, QStringLiteral("seuil_max"), quoi);
    r.lotCommande = lireNombreOptionnel(configStock, QStringLiteral("lot_commande"), quoi);
    r.fournisseurPrincipalId =
        lireTexteOptionnel(configAchat, QStringLiteral("fournisseur_principal_id"), quoi);
    // A supplier id that matches no loaded supplier leaves the name empty while the id stays in
    // the record, so grouping by supplier still works.
    if (r.fournisseurPrincipalId && fournisseurs.contains(*r.fournisseurPrincipalId))
        r.nomFournisseur = lireTexteOptionnel(fournisseurs.value(*r.fournisseurPrincipalId),
                                              QStringLiteral("raison_sociale"), quoi);
    // Compares the displayed name, not an id; an empty optional differs from any text, so an
    // article without a supplier name gives false.
    r.estFournisseurParDefaut = r.nomFournisseur == QStringLiteral("Fournisseur par défaut");
    return r;
}
} // namespace

ReapprovisionnementRepository::ReapprovisionnementRepository(BaseDocuments& documents, const Horloge& horloge)
    : m_documents(documents)
    , m_horloge(horloge)
{
}

// The reads run one after the other from the most selective need: without active articles the
// stocks are not read, and without alerts the suppliers are not read either.
QCoro::Task<QList<AppArticleReappro>>
ReapprovisionnementRepository::listerArticlesEnAlerte(QString boutiqueId) const
{
    const RequeteCloud physiques =
        RequeteCloud(m_documents.collection(chemin(boutiqueId, QStringLiteral("articles"))))
            .filtrer(QStringLiteral("type"), OperateurFiltre::Egal, Valeur("physique"));
    QCoro::Task<InstantaneRequete> lectureArticles = m_documents.lire(physiques);
    const InstantaneRequete articles = co_await std::move(lectureArticles);
    QList<InstantaneDocument> actifs;
    // The query filters on the type alone; the status, nested in infos_generales, is checked here
    // on the documents received.
    for (const InstantaneDocument& a : articles.documents)
        if (a.donnees().valeur(QStringLiteral("infos_generales")).carte().valeur(QStringLiteral("statut")) ==
            Valeur("actif"))
            actifs.append(a);
    if (actifs.isEmpty())
        co_return {};

    QCoro::Task<InstantaneRequete> lectureStocks =
        m_documents.lire(RequeteCloud(m_documents.collection(chemin(boutiqueId, QStringLiteral("stocks")))));
    const InstantaneRequete stocks = co_await std::move(lectureStocks);
    QHash<QString, Carte> enAlerte;
    // Only a true boolean counts, so a stock without alerte_active is not in alert. The map is
    // keyed by the stock document's id, which the loop below matches with the article's id: the
    // two collections must share their ids.
    for (const InstantaneDocument& s : stocks.documents)
        if (s.donnees().valeur(QStringLiteral("alerte_active")) == Valeur(true))
            enAlerte.insert(s.id(), s.donnees());
    if (enAlerte.isEmpty())
        co_return {};

    QCoro::Task<InstantaneRequete> lectureFournisseurs = m_documents.lire(
        RequeteCloud(m_documents.collection(chemin(boutiqueId, QStringLiteral("fournisseurs")))));
    const InstantaneRequete lus = co_await std::move(lectureFournisseurs);
    QHash<QString, Carte> fournisseurs;
    for (const InstantaneDocument& f : lus.documents)
        fournisseurs.insert(f.id(), f.donnees());

    QList<AppArticleReappro> liste;
    for (const InstantaneDocument& a : actifs) {
        if (!enAlerte.contains(a.id()))
            continue;
        const Carte configStock = lireCarte(a.donnees(), QStringLiteral("config_stock"), quoi);
        const Nombre seuilMin = lireNombre(configStock, QStringLiteral("seuil_min"), Nombre(0), quoi);
        // An article without a positive minimum threshold is left out even when its stock is
        // flagged; a missing threshold reads as 0 and falls here.
        if (seuilMin.versReel() <= 0)
            continue;
        liste.append(enregistrement(a.id(), a.donnees(), enAlerte.value(a.id()), fournisseurs, seuilMin));
    }
    // The smallest ratio comes first, and articles with equal ratios keep the order in which they
    // were read.
    std::stable_sort(liste.begin(), liste.end(), [](const AppArticleReappro& x, const AppArticleReappro& y) {
        return x.ratioUrgence() < y.ratioUrgence();
    });
    co_return liste;
}

// Computes a suggestion from the validated sales of the window and writes nothing. The current
// thresholds come from the record passed in, while the delay is read afresh from the article.
QCoro::Task<AppSuggestionReajustement>
ReapprovisionnementRepository::suggererReajustement(AppArticleReappro article, QString boutiqueId) const
{
    const Horodatage maintenant = m_horloge.maintenant();
    // The window is counted in seconds, 30 × 24 × 3600 = 2,592,000, and not in calendar days.
    const Horodatage debut(maintenant.secondes() - qint64(fenetreJours) * 24 * 3600,
                           maintenant.nanosecondes());
    const Horodatage fin = m_horloge.maintenant();
    // In Firestore an equality on statut combined with a range on date needs a composite index.
    // The articles sit inside the lines of each sale, so every validated sale of the window is
    // read and sorted out below.
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(chemin(boutiqueId, QStringLiteral("ventes"))))
            .filtrer(QStringLiteral("statut"), OperateurFiltre::Egal, Valeur("validee"))
            .filtrer(QStringLiteral("date"), OperateurFiltre::SuperieurOuEgal, Valeur(debut))
            .filtrer(QStringLiteral("date"), OperateurFiltre::InferieurOuEgal, Valeur(fin));
    QCoro::Task<InstantaneRequete> lecture = m_documents.lire(requete);
    const InstantaneRequete ventes = co_await std::move(lecture);
    double total = 0;
    int nombre = 0;
    for (const InstantaneDocument& v : ventes.documents) {
        // A sale counts once however many of its lines hold the article, while the quantities of
        // all those lines add up: lines of 2 and 3 add 5 to the total and 1 to the number of
        // sales.
        bool compte = false;
        for (const Carte& ligne : lireListeCartes(v.donnees(), QStringLiteral("lignes"), quoi)) {
            if (ligne.valeur(QStringLiteral("article_id")) != Valeur(article.articleId))
                continue;
            total += lireNombre(ligne, QStringLiteral("qte"), Nombre(0), quoi).versReel();
            compte = true;
        }
        nombre += compte;
    }
    AppSuggestionReajustement s;
    s.seuilMinActuel = article.seuilMin;
    s.seuilMaxActuel = article.seuilMax;
    s.nombreVentes = nombre;
    s.fenetreJours = fenetreJours;
    // Below five sales the result holds the current thresholds, the count and the message only;
    // disponible and the suggested values are left as the type initialises them, so callers must
    // test disponible first.
    if (nombre < ventesMinimum) {
        s.message = QStringLiteral(
                        "Historique insuffisant pour une suggestion fiable — %1 vente(s) sur les %2 derniers "
                        "jours (minimum recommandé : %3).")
                        .arg(nombre)
                        .arg(fenetreJours)
                        .arg(ventesMinimum);
        co_return s;
    }
    QCoro::Task<InstantaneDocument> lectureArticle = m_documents.lire(
        m_documents.collection(chemin(boutiqueId, QStringLiteral("articles"))).document(article.articleId));
    const InstantaneDocument doc = co_await std::move(lectureArticle);
    // An article deleted since the list was made gives an empty map, and so the default delay of 7
    // days below instead of a failure.
    const Carte configStock =
        doc.existe() ? lireCarte(doc.donnees(), QStringLiteral("config_stock"), quoi) : Carte();
    const double delai = lireNombreOptionnel(configStock, QStringLiteral("delai_reappro"), quoi)
                             .value_or(Nombre(7))
                             .versReel();
    s.disponible = true;
    // The total is spread over the whole window, days without sales included. With 60 units sold
    // and a delay of 7 days: 60 / 30 = 2 a day, a minimum of 2 × 7 × 1.2 = 16.8, which covers the
    // delay plus a 20 % margin, and a maximum of 2 × 15 + 16.8 = 46.8, fifteen more days of sales.
    s.consommationMoyenneJour = total / fenetreJours;
    s.seuilMinSuggere = s.consommationMoyenneJour * delai * 1.2;
    s.seuilMaxSuggere = s.consommationMoyenneJour * 15 + s.seuilMinSuggere;
    co_return s;
}

QCoro::Task<Nombre> ReapprovisionnementRepository::_resoudrePrixAchat(
    QString boutiqueId, AppArticleReappro article, std::optional<QString> fournisseurId) const
{
    QCoro::Task<InstantaneDocument> lecture = m_documents.lire(
        m_documents.collection(chemin(boutiqueId, QStringLiteral("articles"))).document(article.articleId));
    const InstantaneDocument doc = co_await std::move(lecture);
    // Without the article or its purchase settings the price is 0, so the order can still be made
    // with that line.
    if (!doc.existe() || !doc.donnees().contient(QStringLiteral("config_achat")))
        co_return Nombre(0);
    const Carte configAchat = lireCarte(doc.donnees(), QStringLiteral("config_achat"), quoi);
    // The list test keeps a missing or differently typed fournisseurs_alt away from the strict
    // list reader. The first entry of that supplier that has a price wins; an entry without one is
    // passed over, and the principal price applies if none is found.
    if (fournisseurId && configAchat.valeur(QStringLiteral("fournisseurs_alt")).estListe())
        for (const Carte& alt : lireListeCartes(configAchat, QStringLiteral("fournisseurs_alt"), quoi))
            if (alt.valeur(QStringLiteral("fournisseur_id")) == Valeur(*fournisseurId))
                if (const std::optional<Nombre> prix =
                        lireNombreOptionnel(alt, QStringLiteral("prix_achat_enc"), quoi))
                    co_return *prix;
    co_return lireNombre(configAchat, QStringLiteral("prix_achat_principal_enc"), Nombre(0), quoi);
}

QCoro::Task<AppResultatGenerationBc>
ReapprovisionnementRepository::genererBonsCommandeDepuisSelection(QList<AppArticleReappro> selection,
                                                                  QString auteurUid,
                                                                  BonCommandeRepository& bons,
                                                                  QString boutiqueId) const
{
    // Groups by principal supplier, in the order of their first record; none: without supplier.
    QList<std::pair<std::optional<QString>, QList<AppArticleReappro>>> groupes;
    for (const AppArticleReappro& a : selection) {
        // Two empty optionals compare as equal, so all the articles without a supplier fall into
        // one group. A list searched in order, unlike a hash, keeps the groups in the order of the
        // selection.
        auto groupe = std::find_if(groupes.begin(), groupes.end(),
                                   [&a](const auto& g) { return g.first == a.fournisseurPrincipalId; });
        if (groupe == groupes.end())
            groupes.append({a.fournisseurPrincipalId, {a}});
        else
            groupe->second.append(a);
    }
    AppResultatGenerationBc resultat;
    for (const auto& [fournisseurId, articles] : groupes) {
        QList<AppLigneBonCommande> lignes;
        Nombre total(0);
        for (const AppArticleReappro& a : articles) {
            // The price is read at the time of the order, one read per article, because the record
            // carries none; the quantity comes from the record itself.
            QCoro::Task<Nombre> lecturePrix = _resoudrePrixAchat(boutiqueId, a, fournisseurId);
            const Nombre prix = co_await std::move(lecturePrix);
            const Nombre quantite = a.quantiteSuggeree();
            lignes.append({a.articleId, a.nom, quantite, prix, prix * quantite});
            // The total is built from the same products as the lines, so both agree: 3 at 100 and
            // 2 at 50 give 400.
            total += prix * quantite;
        }
        // The id drawn first names the order whatever the clocks say.
        const QString id = FirestoreRestCommitService::genererId();
        // The group without supplier is passed with an empty supplier id.
        QCoro::Task<> creation =
            bons.creerBonCommande(auteurUid, boutiqueId, fournisseurId.value_or(QString()), lignes, total,
                                  std::nullopt, std::nullopt, id);
        co_await std::move(creation);
        // Added only once the creation has completed, so the result does not list an order whose
        // creation failed.
        resultat.bcIds.append(id);
    }
    co_return resultat;
}
