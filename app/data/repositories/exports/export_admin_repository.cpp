/*
 * Provides the reads and name lookups that the administrator exports share, and builds the exports
 * of shops and of the network. Reads ask for SourceLecture::Serveur. The shop export first
 * collects the distinct ids its documents refer to, resolves them into maps, and only then builds
 * its rows, so an id shared by many shops is looked up once. Lookups have a fallback for missing
 * documents or fields, often the id itself. Row cells and column titles are matched by position
 * and must be changed together.
 */
#include "app/data/repositories/exports/export_admin_repository.h"

#include <QSet>

#include "app/data/models/reseau/app_acteur_reseau.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/fonctions_cloud.h"
#include "platform/economie/hierarchie_reseau.h"

namespace
{

const QString kBoutique = QStringLiteral("Boutique");

// An absent field reads as "", which the shop rows show as an empty cell.
QString texte(const Carte& d, const char* cle)
{
    return lireTexte(d, QString::fromLatin1(cle), QString(), kBoutique);
}

// The distinct texts of a field over the documents, first seen first, absent ones left out.
QStringList distincts(const std::vector<InstantaneDocument>& documents, const char* cle)
{
    QStringList ids;
    // The set answers whether an id was seen, while the list keeps the order: b, a, b gives b, a.
    QSet<QString> vus;
    for (const InstantaneDocument& d : documents) {
        const std::optional<QString> id =
            lireTexteOptionnel(d.donnees(), QString::fromLatin1(cle), kBoutique);
        if (id && !vus.contains(*id)) {
            vus.insert(*id);
            ids.append(*id);
        }
    }
    return ids;
}

// A document without a name is still entered, with "". Callers that fall back to the id do so only
// for ids absent from the map, so an unnamed plan shows as empty and an unknown one as its id.
QHash<QString, QString> nomsParId(const std::vector<InstantaneDocument>& documents, const QString& quoi)
{
    QHash<QString, QString> noms;
    for (const InstantaneDocument& d : documents)
        noms.insert(d.id(), lireTexte(d.donnees(), QStringLiteral("nom"), QString(), quoi));
    return noms;
}

QString dateTexte(const Carte& d, const char* cle)
{
    return ExportAdminRepository::_formaterDate(
        lireHorodatageOptionnel(d, QString::fromLatin1(cle), kBoutique));
}

// The add-on names of addons_actifs, unnamed ones dropped.
QString addons(const Carte& boutique, const QHash<QString, QString>& noms)
{
    QStringList liste;
    for (const Carte& actif : lireListeCartes(boutique, QStringLiteral("addons_actifs"), kBoutique)) {
        const QString id = lireTexte(actif, QStringLiteral("addon_id"), QString(), kBoutique);
        // With the names {a: "Stock", b: ""} and the active add-ons a, b, c the result is "Stock,
        // c": b is known but unnamed and is dropped, c is unknown and shows its id.
        const QString nom = noms.value(id, id);
        if (!nom.isEmpty())
            liste.append(nom);
    }
    return liste.join(QStringLiteral(", "));
}

} // namespace

ExportAdminRepository::ExportAdminRepository(BaseDocuments& documents, FonctionsCloud& fonctions)
    : m_documents(documents)
    , m_fonctions(fonctions)
{
}

QString ExportAdminRepository::_formaterDate(const std::optional<Horodatage>& instant)
{
    if (!instant)
        return {};
    return instant->tronqueMicrosecondes().versQDateTimeLocale().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// Widens the end of a period to the last microsecond of its local day: 31 March 15:20 becomes 31
// March 23:59:59.999999.
Horodatage ExportAdminRepository::_borneSuperieure(const QDateTime& fin)
{
    // Steps by calendar day rather than by 24 hours, so the bound stays right on days when the
    // clocks change.
    const QDateTime minuitSuivant(fin.toLocalTime().date().addDays(1), QTime(0, 0));
    const Horodatage minuit = Horodatage::depuisQDateTime(minuitSuivant);
    return Horodatage::depuisMicrosecondes(minuit.microsecondes() - 1);
}

// The collection name is taken by value, as are the texts of the other coroutines here: the
// coroutine keeps its own copy, which stays valid while it is suspended.
QCoro::Task<std::vector<InstantaneDocument>> ExportAdminRepository::_lireTout(QString collection)
{
    const RequeteCloud requete(m_documents.collection(collection));
    InstantaneRequete lu = co_await m_documents.lire(requete, SourceLecture::Serveur);
    co_return std::move(lu.documents);
}

// Adds the period to any query, keeping the filters it already has. Both ends are inclusive, but
// they are not treated alike: debut is used as the exact instant given, whereas only the day of
// fin counts.
QCoro::Task<std::vector<InstantaneDocument>>
ExportAdminRepository::_lirePeriode(RequeteCloud requete, QDateTime debut, QDateTime fin)
{
    const QString date = QStringLiteral("date");
    const RequeteCloud periode =
        requete
            .filtrer(date, OperateurFiltre::SuperieurOuEgal,
                     Valeur(Horodatage::depuisQDateTime(debut).tronqueMicrosecondes()))
            .filtrer(date, OperateurFiltre::InferieurOuEgal, Valeur(_borneSuperieure(fin)));
    InstantaneRequete lu = co_await m_documents.lire(periode, SourceLecture::Serveur);
    co_return std::move(lu.documents);
}

// One text field of one document. The fallback covers both a missing document and a missing field,
// so the caller cannot tell them apart.
QCoro::Task<QString> ExportAdminRepository::_champDocument(QString chemin, QString champ, QString siAbsent)
{
    const RefDocument ref = m_documents.document(chemin);
    const InstantaneDocument d = co_await m_documents.lire(ref, SourceLecture::Serveur);
    const std::optional<QString> valeur =
        d.existe() ? lireTexteOptionnel(d.donnees(), champ, chemin) : std::nullopt;
    co_return valeur.value_or(siAbsent);
}

// Finds who owns a movement from where it is stored, since the path names the actor or the shop.
QCoro::Task<ExportAdminRepository::Proprietaire> ExportAdminRepository::_proprietaire(QString cheminMouvement)
{
    // Drops the last two segments, the movement and its collection:
    // "boutiques/b1/mouvements_wallet/m1" gives "boutiques/b1". This relies on movements sitting
    // directly in a collection under their owner.
    const QString chemin = cheminMouvement.section(QLatin1Char('/'), 0, -3);
    const bool acteur = chemin.startsWith(QLatin1String("reseau/"));
    const RefDocument ref = m_documents.document(chemin);
    const InstantaneDocument d = co_await m_documents.lire(ref, SourceLecture::Serveur);
    Proprietaire p;
    // Set from the path before the existence test, so a deleted owner is still classed as actor or
    // shop, only without a name.
    p.acteur = acteur;
    if (!d.existe())
        co_return p;
    // Actors and shops keep their name under different fields, and only actors have a type to
    // read.
    p.nom =
        lireTexte(d.donnees(), acteur ? QStringLiteral("nom") : QStringLiteral("nom_enc"), QString(), chemin);
    if (acteur)
        p.type = lireTexte(d.donnees(), QStringLiteral("type"), QString(), chemin);
    co_return p;
}

// The id alone does not say which collection it belongs to, so the network is tried first and the
// shops only if no actor exists. An actor without a name gives the id; the shops are not searched
// in that case.
QCoro::Task<QString> ExportAdminRepository::_nomActeurOuBoutique(QString id)
{
    const RefDocument refActeur = m_documents.document(QStringLiteral("reseau/") + id);
    const InstantaneDocument acteur = co_await m_documents.lire(refActeur, SourceLecture::Serveur);
    std::optional<QString> nom;
    if (acteur.existe()) {
        nom = lireTexteOptionnel(acteur.donnees(), QStringLiteral("nom"), QStringLiteral("Acteur"));
    } else {
        const RefDocument refBoutique = m_documents.document(QStringLiteral("boutiques/") + id);
        const InstantaneDocument boutique = co_await m_documents.lire(refBoutique, SourceLecture::Serveur);
        if (boutique.existe())
            nom = lireTexteOptionnel(boutique.donnees(), QStringLiteral("nom_enc"), kBoutique);
    }
    co_return nom.value_or(id);
}

// Asks a cloud function for the owners' names in a single call. The reply is expected as a map
// whose "noms" entry maps each uid to a text; entries of another shape are passed over.
QCoro::Task<QHash<QString, QString>> ExportAdminRepository::_nomsProprietaires(QStringList uids)
{
    QHash<QString, QString> noms;
    try {
        Liste liste;
        for (const QString& uid : uids)
            liste.emplace_back(uid);
        const QString nom = QStringLiteral("resoudreNomsProprietaires");
        Valeur arguments(Carte{{QStringLiteral("uids"), Valeur(std::move(liste))}});
        const Valeur reponse = co_await m_fonctions.appeler(nom, std::move(arguments));
        const Valeur parUid = reponse.estCarte() ? reponse.carte().valeur(QStringLiteral("noms")) : Valeur();
        if (parUid.estCarte())
            for (const auto& [uid, nom] : parUid.carte())
                if (nom.estTexte())
                    noms.insert(uid, nom.versTexte());
    } catch (...) {
        // A failure of any kind costs the names, not the export: the result is an empty map,
        // without entries gathered before the error, and the owner cells stay empty.
        noms.clear();
    }
    co_return noms;
}

// One row per shop, in the order read. All the lookups come before the rows, which are then built
// from the maps alone.
QCoro::Task<AppResultatExport> ExportAdminRepository::exporterBoutiques()
{
    const std::vector<InstantaneDocument> boutiques = co_await _lireTout(QStringLiteral("boutiques"));
    const QStringList proprietaires = distincts(boutiques, "proprietaire_uid");
    const QStringList secteurs = distincts(boutiques, "secteur_id");
    const QStringList dealers = distincts(boutiques, "dealer_parrain_id");
    const QStringList parrains = distincts(boutiques, "parrain_boutique_id");

    QHash<QString, QString> nomsProprietaires;
    // Without any owner the cloud function is not called at all.
    if (!proprietaires.isEmpty())
        nomsProprietaires = co_await _nomsProprietaires(proprietaires);
    QHash<QString, QString> nomsSecteurs;
    for (const QString& id : secteurs) {
        // Sectors fall back to "" and not to the id, unlike the dealers and sponsors below: an
        // unknown sector leaves an empty cell.
        QCoro::Task<QString> lecture =
            _champDocument(QStringLiteral("secteurs_activite/") + id, QStringLiteral("nom"), QString());
        const QString nom = co_await std::move(lecture);
        nomsSecteurs.insert(id, nom);
    }
    // Plans and add-ons are read as whole collections, so their names need no read per id.
    const std::vector<InstantaneDocument> plans = co_await _lireTout(QStringLiteral("forfaits"));
    const QHash<QString, QString> forfaits = nomsParId(plans, QStringLiteral("Forfait"));
    const std::vector<InstantaneDocument> options = co_await _lireTout(QStringLiteral("addons_forfait"));
    const QHash<QString, QString> nomsAddons = nomsParId(options, QStringLiteral("Add-on"));
    QHash<QString, QString> nomsDealers;
    for (const QString& id : dealers) {
        QCoro::Task<QString> lecture =
            _champDocument(QStringLiteral("reseau/") + id, QStringLiteral("nom"), id);
        const QString nom = co_await std::move(lecture);
        nomsDealers.insert(id, nom);
    }
    QHash<QString, QString> nomsParrains;
    for (const QString& id : parrains) {
        QCoro::Task<QString> lecture =
            _champDocument(QStringLiteral("boutiques/") + id, QStringLiteral("nom_enc"), id);
        const QString nom = co_await std::move(lecture);
        nomsParrains.insert(id, nom);
    }

    std::vector<LigneExport> lignes;
    lignes.reserve(boutiques.size());
    for (const InstantaneDocument& document : boutiques) {
        const Carte& b = document.donnees();
        // The shop's own address wins when the field is present, even if empty; the billing
        // address is used only when it is absent.
        const std::optional<QString> adresse =
            lireTexteOptionnel(b, QStringLiteral("adresse_precise"), kBoutique);
        const Carte facturation = lireCarte(b, QStringLiteral("infos_facturation"), kBoutique);
        // Optional reads let the row choose by presence: devise_code before devise, and secteur_id
        // before secteur. A shop whose secteur_id has no matching sector shows an empty cell and
        // does not return to the secteur text.
        const std::optional<QString> devise = lireTexteOptionnel(b, QStringLiteral("devise_code"), kBoutique);
        const std::optional<QString> secteurId =
            lireTexteOptionnel(b, QStringLiteral("secteur_id"), kBoutique);
        const std::optional<QString> forfaitId =
            lireTexteOptionnel(b, QStringLiteral("forfait_id"), kBoutique);
        const QString forfait = forfaitId ? forfaits.value(*forfaitId, *forfaitId) : QString();
        // An owner whose name was not resolved shows as empty, so the uid never appears in the
        // export.
        const QString proprietaire = nomsProprietaires.value(texte(b, "proprietaire_uid"));
        const QString dealer = texte(b, "dealer_parrain_id");
        const QString parrain = texte(b, "parrain_boutique_id");
        lignes.push_back(LigneExport{
            Valeur(texte(b, "nom_enc")),
            Valeur(texte(b, "pays")),
            Valeur(texte(b, "region")),
            Valeur(texte(b, "ville")),
            Valeur(adresse ? *adresse : texte(facturation, "adresse")),
            Valeur(devise ? *devise : texte(b, "devise")),
            Valeur(secteurId ? nomsSecteurs.value(*secteurId) : texte(b, "secteur")),
            Valeur(proprietaire),
            Valeur(forfait),
            Valeur(addons(b, nomsAddons)),
            Valeur(dateTexte(b, "forfait_date_debut")),
            Valeur(dateTexte(b, "forfait_expire_le")),
            Valeur(dealer.isEmpty() ? QString() : nomsDealers.value(dealer)),
            Valeur(parrain.isEmpty() ? QString() : nomsParrains.value(parrain)),
        });
    }
    co_return AppResultatExport({QStringLiteral("Nom"), QStringLiteral("Pays"), QStringLiteral("Région"),
                                 QStringLiteral("Ville"), QStringLiteral("Adresse"), QStringLiteral("Devise"),
                                 QStringLiteral("Secteur"), QStringLiteral("Propriétaire"),
                                 QStringLiteral("Forfait actuel"), QStringLiteral("Add-ons actifs"),
                                 QStringLiteral("Date début forfait"), QStringLiteral("Date fin forfait"),
                                 QStringLiteral("Dealer parrain"), QStringLiteral("Parrain boutique")},
                                std::move(lignes));
}

// One row per network actor. The shops are read only to count how many each dealer has sponsored.
QCoro::Task<AppResultatExport> ExportAdminRepository::exporterReseau()
{
    const std::vector<InstantaneDocument> acteurs = co_await _lireTout(QStringLiteral("reseau"));
    const std::vector<InstantaneDocument> boutiques = co_await _lireTout(QStringLiteral("boutiques"));
    // A new key starts at 0, so three shops with the same dealer_parrain_id give 3; shops without
    // one are not counted.
    QHash<QString, qint64> parrainees;
    for (const InstantaneDocument& b : boutiques)
        if (const auto dealer =
                lireTexteOptionnel(b.donnees(), QStringLiteral("dealer_parrain_id"), kBoutique))
            ++parrainees[*dealer];
    std::vector<LigneExport> lignes;
    lignes.reserve(acteurs.size());
    for (const InstantaneDocument& d : acteurs) {
        const AppActeurReseau a = AppActeurReseau::depuisFirestore(d.id(), d.donnees());
        // Only dealers get a count. A dealer with no shop is missing from the map and shows 0, the
        // default of value(), while other positions show a dash to mean that the figure does not
        // apply.
        lignes.push_back(LigneExport{
            Valeur(a.nom),
            Valeur(libellePosition(a.type)),
            Valeur(a.zone.value_or(QString())),
            Valeur(a.statut),
            a.type == QLatin1String("dealer") ? Valeur(parrainees.value(d.id()))
                                              : Valeur(QStringLiteral("—")),
            a.walletEnc.versValeur(),
            a.soldeCreditsTalvoEnc.versValeur(),
        });
    }
    co_return AppResultatExport({QStringLiteral("Nom"), QStringLiteral("Position"), QStringLiteral("Zone"),
                                 QStringLiteral("Statut"), QStringLiteral("Nb boutiques parrainées"),
                                 QStringLiteral("Wallet"), QStringLiteral("Solde crédits Talvo")},
                                std::move(lignes));
}
