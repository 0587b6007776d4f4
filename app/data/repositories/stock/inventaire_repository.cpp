/*
 * Creates, listens to, edits and validates a shop's stock-count documents, whose counted lines sit
 * in one list field. The three edits of that list share a path: each builds a function from the
 * old list to the new one and hands it to reecrireLignes, which reads, applies it and writes
 * inside one transaction. Both count methods end in compter, which keeps a line's count, gap and
 * valued gap in step. Validation and the PDF field are plain updates outside that path. The hook
 * held by apresLecture is shared by all instances of the repository.
 */
#include "app/data/repositories/stock/inventaire_repository.h"

#include <memory>

#include "app/data/local/appareil_id_service.h"
#include "app/data/repositories/ecoute_collection.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/cloud/transaction_cloud.h"
#include "platform/values/montant_mineur.h"

namespace
{
const QString cleArticle = QStringLiteral("article_id");
const QString cleTheorique = QStringLiteral("quantite_theorique");
// Used at two levels: on the line itself and on each entry of its lots_comptes.
const QString cleComptee = QStringLiteral("quantite_comptee");
const QString cleEcart = QStringLiteral("ecart");
const QString cleEcartValorise = QStringLiteral("ecart_valorise_enc");
const QString cleLots = QStringLiteral("lots_comptes");

// Built on first use and empty until a test sets it, so callers test it before calling it.
std::function<void()>& apresLecture()
{
    static std::function<void()> action;
    return action;
}

QString cheminInventaires(const QString& boutiqueId)
{
    return QStringLiteral("boutiques/%1/inventaires").arg(boutiqueId);
}

// A null or non-numeric value counts as zero, so a line without a theoretical quantity has its
// whole count as gap, and a lot not yet counted adds nothing to the sum.
Nombre nombreOuZero(const Valeur& v)
{
    return v.estNombre() ? Nombre::depuisValeur(v) : Nombre(0);
}

// The estCarte test comes first so that an entry that is not a map is simply no match and is never
// indexed.
bool estLigneDe(const Valeur& ligne, const QString& articleId)
{
    return ligne.estCarte() && ligne[cleArticle] == Valeur(articleId);
}

// Quantities are counted to the millionth: 0.1 and 0.2 make exactly 0.3.
MontantMineur quantite(Nombre n)
{
    return MontantMineur(n, decimalesQuantite);
}

// The counted quantity, its gap to the theoretical one and the gap valued at the cost price.
void compter(Carte& ligne, Nombre comptee, Nombre prixRevient)
{
    // Counted minus theoretical, so a shortage is negative: 7.5 counted against 10 at a cost price
    // of 200 gives a gap of -2.5 and a valued gap of -500. The three fields are set together
    // because the valued gap depends on the other two.
    const Nombre ecart =
        (quantite(comptee) - quantite(nombreOuZero(ligne.valeur(cleTheorique)))).versNombre();
    ligne[cleComptee] = comptee.versValeur();
    ligne[cleEcart] = ecart.versValeur();
    ligne[cleEcartValorise] = (ecart * prixRevient).versValeur();
}
} // namespace

// Only a reference is kept, so documents must outlive the repository.
InventaireRepository::InventaireRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

void InventaireRepository::definirApresLecturePourTests(std::function<void()> action)
{
    apresLecture() = std::move(action);
}

QCoro::Task<QString> InventaireRepository::creerInventaire(QString auteurUid,
                                                           QString boutiqueId,
                                                           std::optional<Carte> filtre,
                                                           QList<AppLigneInventaire> lignes,
                                                           QString type)
{
    Liste liste;
    for (const AppLigneInventaire& l : lignes)
        liste.push_back(l.versFirestore());
    // The fields known only at validation, date_validation and total_ecart_valorise_enc, are
    // written as null from the start and filled by validerInventaire. An absent filter is also
    // stored as null.
    Carte champs{
        {QStringLiteral("type"), type},
        {QStringLiteral("filtre"), filtre ? Valeur(*filtre) : Valeur()},
        {QStringLiteral("statut"), QStringLiteral("en_cours")},
        {QStringLiteral("date_creation"), Sentinelle::heureServeur()},
        {QStringLiteral("date_validation"), Valeur()},
        {QStringLiteral("lignes"), std::move(liste)},
        {QStringLiteral("total_ecart_valorise_enc"), Valeur()},
        {QStringLiteral("appareil_id"), AppareilIdService::identifiantOuInconnu()},
        {QStringLiteral("auteur_id"), auteurUid},
        {QStringLiteral("modif_timestamp"), Sentinelle::heureServeur()},
    };
    QCoro::Task<RefDocument> ajout =
        m_documents.ajouter(m_documents.collection(cheminInventaires(boutiqueId)), std::move(champs));
    const RefDocument cree = co_await std::move(ajout);
    co_return cree.id();
}

QCoro::Task<QStringList> InventaireRepository::chercherArticlesEnConflit(QStringList articleIds,
                                                                         QString boutiqueId) const
{
    if (articleIds.isEmpty())
        co_return QStringList();
    // The query narrows by status only; the article ids lie inside each document's lignes, so they
    // are matched below, after every inventory in progress has been read.
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(cheminInventaires(boutiqueId)))
            .filtrer(QStringLiteral("statut"), OperateurFiltre::Egal, Valeur("en_cours"));
    QCoro::Task<InstantaneRequete> lecture = m_documents.lire(requete);
    const InstantaneRequete resultat = co_await std::move(lecture);
    QStringList conflits;
    for (const InstantaneDocument& document : resultat.documents) {
        const Valeur& lignes = document.donnees().valeur(QStringLiteral("lignes"));
        if (!lignes.estListe())
            continue;
        for (const Valeur& ligne : lignes.liste()) {
            // The conditional yields a temporary, and binding it to a const reference keeps it
            // alive for the rest of the loop body. An entry that is not a map gives a null value,
            // which estTexte then rejects.
            const Valeur& id = ligne.estCarte() ? ligne[cleArticle] : Valeur();
            // The last test removes duplicates: asked for A and B, with lines B, A, B across the
            // inventories, the result is B, A.
            if (id.estTexte() && articleIds.contains(id.versTexte()) && !conflits.contains(id.versTexte()))
                conflits.append(id.versTexte());
        }
    }
    co_return conflits;
}

Flux<QList<AppInventaire>> InventaireRepository::ecouterInventaires(const QString& boutiqueId) const
{
    return ecouterCollection<AppInventaire>(m_documents, cheminInventaires(boutiqueId),
                                            &AppInventaire::depuisFirestore);
}

QCoro::Task<> InventaireRepository::reecrireLignes(QString boutiqueId,
                                                   QString inventaireId,
                                                   QString auteurUid,
                                                   std::function<Liste(Liste)> changer)
{
    const RefDocument document = m_documents.collection(cheminInventaires(boutiqueId)).document(inventaireId);
    // The lambda captures by value and may run more than once, so changer must depend only on the
    // list it receives and leave nothing behind from an earlier run.
    QCoro::Task<> transaction =
        m_documents.executerTransaction([document, auteurUid, changer](TransactionCloud& t) -> QCoro::Task<> {
            const InstantaneDocument lu = co_await t.lire(document);
            // The first call returns the stored function and the second runs it. Sitting between
            // the read and the write, it lets a test change the document at that moment, and it
            // runs again on each attempt.
            if (apresLecture())
                apresLecture()();
            // Leaving before mettreAJour ends the transaction without a write; the caller is not
            // told that the inventory was absent.
            if (!lu.existe())
                co_return;
            const Valeur& lignes = lu.donnees().valeur(QStringLiteral("lignes"));
            // A missing lignes, or one that is not a list, reaches changer as an empty list. Since
            // changer takes its argument by value, it edits a copy and not the document just read.
            Liste nouvelles = changer(lignes.estListe() ? lignes.liste() : Liste());
            t.mettreAJour(document, Carte{{QStringLiteral("lignes"), std::move(nouvelles)},
                                          {QStringLiteral("auteur_id"), auteurUid},
                                          {QStringLiteral("modif_timestamp"), Sentinelle::heureServeur()}});
        });
    co_await std::move(transaction);
}

QCoro::Task<> InventaireRepository::saisirQuantiteComptee(QString articleId,
                                                          QString auteurUid,
                                                          QString boutiqueId,
                                                          QString inventaireId,
                                                          Nombre prixRevient,
                                                          Nombre quantiteComptee)
{
    // The loop does not stop at the first match: if the article has several lines, each one
    // receives the full counted quantity and its own gap.
    std::function<Liste(Liste)> changer = [=](Liste lignes) {
        for (Valeur& ligne : lignes)
            if (estLigneDe(ligne, articleId))
                compter(ligne.carteModifiable(), quantiteComptee, prixRevient);
        return lignes;
    };
    QCoro::Task<> reecriture = reecrireLignes(boutiqueId, inventaireId, auteurUid, std::move(changer));
    co_await std::move(reecriture);
}

QCoro::Task<> InventaireRepository::saisirQuantiteCompteeLot(QString articleId,
                                                             QString auteurUid,
                                                             QString boutiqueId,
                                                             int indexLot,
                                                             QString inventaireId,
                                                             Nombre prixRevient,
                                                             Nombre quantiteComptee)
{
    std::function<Liste(Liste)> changer = [=](Liste lignes) {
        for (Valeur& ligne : lignes) {
            if (!estLigneDe(ligne, articleId))
                continue;
            Carte& carte = ligne.carteModifiable();
            const Valeur& lus = carte.valeur(cleLots);
            // Works on a copy of the lots, which replaces the stored list only once the position
            // has proved valid, so a skipped line stays exactly as it was.
            Liste lots = lus.estListe() ? lus.liste() : Liste();
            // The bounds are tested before the entry is read; short-circuiting keeps lots[] from
            // being reached with a bad position.
            if (indexLot < 0 || static_cast<size_t>(indexLot) >= lots.size() ||
                !lots[size_t(indexLot)].estCarte())
                continue;
            lots[size_t(indexLot)].carteModifiable()[cleComptee] = quantiteComptee.versValeur();
            // Summed after the new count is stored, so it is included. Lots counted 2.5, not
            // counted and 4 give 6.5; against a theoretical 8 at a cost price of 200, compter
            // writes a gap of -1.5 and a valued gap of -300.
            MontantMineur somme = quantite(Nombre(0));
            for (const Valeur& lot : lots)
                somme += quantite(lot.estCarte() ? nombreOuZero(lot[cleComptee]) : Nombre(0));
            // Must follow the sum, since the move empties the local list.
            carte[cleLots] = std::move(lots);
            compter(carte, somme.versNombre(), prixRevient);
        }
        return lignes;
    };
    QCoro::Task<> reecriture = reecrireLignes(boutiqueId, inventaireId, auteurUid, std::move(changer));
    co_await std::move(reecriture);
}

QCoro::Task<> InventaireRepository::supprimerLigne(QString articleId,
                                                   QString auteurUid,
                                                   QString boutiqueId,
                                                   QString inventaireId)
{
    std::function<Liste(Liste)> changer = [articleId](Liste lignes) {
        Liste gardees;
        // Drops every line of the article and keeps the others in order, including entries that
        // are not maps. An article without a line leaves the list as it was, though it is still
        // rewritten.
        for (Valeur& ligne : lignes)
            if (!estLigneDe(ligne, articleId))
                gardees.push_back(std::move(ligne));
        return gardees;
    };
    QCoro::Task<> reecriture = reecrireLignes(boutiqueId, inventaireId, auteurUid, std::move(changer));
    co_await std::move(reecriture);
}

QCoro::Task<> InventaireRepository::validerInventaire(QString auteurUid,
                                                      QString boutiqueId,
                                                      QString inventaireId,
                                                      QList<AppLigneInventaire> lignes)
{
    // The total comes from the list passed in, and the stored lignes are left alone, so the two
    // agree only if the caller passes the lines as stored.
    const Nombre total = totalEcartValorise(lignes);
    const RefDocument document = m_documents.collection(cheminInventaires(boutiqueId)).document(inventaireId);
    Carte champs{{QStringLiteral("statut"), QStringLiteral("valide")},
                 {QStringLiteral("date_validation"), Sentinelle::heureServeur()},
                 {QStringLiteral("total_ecart_valorise_enc"), total.versValeur()},
                 {QStringLiteral("auteur_id"), auteurUid},
                 {QStringLiteral("modif_timestamp"), Sentinelle::heureServeur()}};
    QCoro::Task<> ecriture = m_documents.mettreAJour(document, std::move(champs));
    co_await std::move(ecriture);
}

QCoro::Task<> InventaireRepository::enregistrerPdfUrl(QString boutiqueId, QString inventaireId, QString url)
{
    const RefDocument document = m_documents.collection(cheminInventaires(boutiqueId)).document(inventaireId);
    // Only pdf_url is sent; unlike the other updates, this one leaves auteur_id and
    // modif_timestamp as they were.
    Carte champs{{QStringLiteral("pdf_url"), url}};
    QCoro::Task<> ecriture = m_documents.mettreAJour(document, std::move(champs));
    co_await std::move(ecriture);
}
