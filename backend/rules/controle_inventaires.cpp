/*
 * Checks one inventory write inside its commit and throws at the first broken rule. Every write
 * first passes the lock on validated inventories and the check of counts. A creation is then
 * compared with the stock documents read through lire, while an update is compared only with the
 * previous version, so stock that moves during the count does not invalidate it. Both comparisons
 * rest on theoriques(), which lays out a line's figures in a fixed order.
 */
#include "backend/rules/controle_inventaires.h"

#include "backend/rules/champs_modifies.h"
#include "backend/rules/document_controle.h"
#include "backend/rules/montant_stocke.h"
#include "backend/store/erreur_backend.h"

namespace
{

const QString champLignes = QStringLiteral("lignes");
const QString champLots = QStringLiteral("lots_comptes");
const QString champTheorique = QStringLiteral("quantite_theorique");
const QString champCompte = QStringLiteral("quantite_comptee");

[[noreturn]] void refuser(const QString& message)
{
    throw ErreurBackend(CodeStatut::PermissionRefusee, message);
}

QString texte(const Carte& c, const QString& cle)
{
    // A field that is not text reads as an empty string.
    const Valeur v = c.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

bool estValide(const std::optional<Carte>& inventaire)
{
    return inventaire && inventaire->valeur(QStringLiteral("statut")) == Valeur(QStringLiteral("valide"));
}

// A count, when entered, of 0 or more.
void verifierCompte(const Carte& c)
{
    const Valeur compte = c.valeur(champCompte);
    if (compte.estNul())
        return;
    // A count that millioniemesStockes cannot give an amount for is refused like a negative one.
    const std::optional<MontantMineur> q = millioniemesStockes(compte);
    if (!q || q->estNegatif())
        refuser(QStringLiteral("Une quantité comptée de l'inventaire est négative."));
}

QList<Carte> cartes(const Valeur& liste)
{
    QList<Carte> c;
    for (const Valeur& v : liste.liste())
        if (v.estCarte())
            c.append(v.carte());
    return c;
}

// The theoretical figures of a line: its own, then those of its lots in order.
QList<Valeur> theoriques(const Carte& ligne)
{
    QList<Valeur> t{ligne.valeur(champTheorique)};
    for (const Carte& lot : cartes(ligne.valeur(champLots)))
        t.append(lot.valeur(champTheorique));
    return t;
}

// The same figures as the server has them in the article's stock document.
QList<Nombre>
theoriquesDuStock(const Carte& ligne, const Carte& stock, const std::optional<QString>& emplacement)
{
    // Anything but a number counts as 0, so an article without a stock document is expected at 0.
    const auto nombre = [](const Valeur& v) { return v.estNombre() ? Nombre::depuisValeur(v) : Nombre(0); };
    QList<Nombre> t{emplacement ? nombre(stock.valeur(QStringLiteral("par_emplacement"))[*emplacement])
                                : nombre(stock.valeur(QStringLiteral("qte_totale")))};
    // Must give as many figures as theoriques() does for the line. With a stock of 12 in lots of 7
    // and 5, a line with lots is expected at 12, 7, 5 and a line without them at 12 alone.
    if (!ligne.contient(champLots) || ligne.valeur(champLots).estNul())
        return t;
    for (const Carte& lot : cartes(stock.valeur(QStringLiteral("lots"))))
        if (!emplacement || lot.valeur(QStringLiteral("emplacement_id")) == Valeur(*emplacement))
            t.append(nombre(lot.valeur(QStringLiteral("qte"))));
    return t;
}

void verifierCreation(const QString& boutiqueId,
                      const Carte& inventaire,
                      const Horodatage& date,
                      const MagasinDocuments::LecteurValidation& lire)
{
    const Valeur creation = inventaire.valeur(QStringLiteral("date_creation"));
    // Compared in milliseconds, so a finer difference between the two times does not matter.
    if (!creation.estHorodatage() || creation.versHorodatage().millisecondes() != date.millisecondes())
        refuser(QStringLiteral("La date de début de l'inventaire est celle du serveur."));
    // Stays empty for an inventory that is not partial, or a partial one whose filter names no
    // location. The totals of the whole shop are then expected.
    std::optional<QString> emplacement;
    if (inventaire.valeur(QStringLiteral("type")) == Valeur(QStringLiteral("partiel")))
        if (const Valeur e = inventaire.valeur(QStringLiteral("filtre"))[QStringLiteral("emplacement_id")];
            e.estTexte())
            emplacement = e.versTexte();
    for (const Carte& ligne : cartes(inventaire.valeur(champLignes))) {
        const Carte stock = lire(QStringLiteral("boutiques/%1/stocks/%2")
                                     .arg(boutiqueId, texte(ligne, QStringLiteral("article_id"))))
                                .value_or(Carte());
        const QList<Valeur> declares = theoriques(ligne);
        const QList<Nombre> attendus = theoriquesDuStock(ligne, stock, emplacement);
        // The sizes are compared first because the loop indexes both lists: three declared figures
        // against two expected ones fail without reading past the end.
        bool egaux = declares.size() == attendus.size();
        for (qsizetype i = 0; egaux && i < declares.size(); ++i)
            egaux = montantStockeEgal(declares[i], attendus[i]);
        if (!egaux)
            refuser(
                QStringLiteral("Les quantités théoriques de l'inventaire sont celles du stock du serveur."));
    }
}

// Every line was there before, with the same theoretical figures.
void verifierTheoriquesInchangees(const Carte& avant, const Carte& apres)
{
    // A copy that shrinks as its lines are matched. What remains at the end are lines that the new
    // version dropped, which is not refused.
    QList<Carte> anciennes = cartes(avant.valeur(champLignes));
    for (const Carte& ligne : cartes(apres.valeur(champLignes))) {
        // An article may have several lines: each new line takes one old line of its own.
        const auto ancienne = std::find_if(anciennes.begin(), anciennes.end(), [&](const Carte& a) {
            return a.valeur(QStringLiteral("article_id")) == ligne.valeur(QStringLiteral("article_id")) &&
                   theoriques(a) == theoriques(ligne);
        });
        if (ancienne == anciennes.end())
            refuser(
                QStringLiteral("Les quantités théoriques de l'inventaire sont celles du stock du serveur."));
        // Without this, one old line could vouch for two new ones: old lines of 5 and 3 for an
        // article would let through new lines of 5 and 5.
        anciennes.erase(ancienne);
    }
}

} // namespace

void controlerInventaire(const MagasinDocuments::ChangementValidation& changement,
                         const MagasinDocuments::LecteurValidation& lire)
{
    // No shop means that this change is not one to check here. When there is one, apres must be
    // present, since it is dereferenced below without a test.
    const std::optional<QString> boutique = boutiqueControlee(changement, QLatin1String("inventaires"));
    if (!boutique)
        return;
    const std::optional<Carte>& avant = changement.avant;
    const Carte& apres = *changement.apres;
    // A write that changes only pdf_url does not stop here: it goes through the remaining checks
    // as well.
    if (estValide(avant) && !changementsParmi(*avant, apres, {QStringLiteral("pdf_url")}))
        refuser(QStringLiteral("Cet inventaire est déjà validé : il ne peut plus changer."));
    for (const Carte& ligne : cartes(apres.valeur(champLignes))) {
        verifierCompte(ligne);
        for (const Carte& lot : cartes(ligne.valeur(champLots)))
            verifierCompte(lot);
    }
    // The checks after this block compare with the previous version, so a creation has to return
    // here.
    if (!avant) {
        verifierCreation(*boutique, apres, changement.date, lire);
        return;
    }
    if (!inchange(avant, changement.apres, QStringLiteral("date_creation")))
        refuser(QStringLiteral("La date de début de l'inventaire est celle du serveur."));
    verifierTheoriquesInchangees(*avant, apres);
}
