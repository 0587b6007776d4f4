/*
 * Manages the catalogue of plans and add-ons, and what a shop or a network actor holds of them.
 * Catalogue changes go through a write batch, so that switching off the former freemium plan or
 * welcome add-on is committed together with the new entry. Deletions first search the shops for a
 * use of the entry and throw if one is found. Choices, renewals, credits, conversions and
 * withdrawals are server function calls, while the automatic renewal and the list of active
 * add-ons are written directly to the shop with audit fields. The listening methods convert
 * snapshots into models as the documents change.
 */
#include "app/data/repositories/forfaits/forfait_repository.h"

#include "app/data/models/forfaits/app_forfait.h"
#include "app/data/models/forfaits/app_forfait_boutique.h"
#include "app/data/models/forfaits/app_mouvements_boutique.h"
#include "app/data/repositories/champs_audit.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/data/repositories/reseau/reseau_repository.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/fonctions_cloud.h"
#include "platform/system/uuid.h"
#include "platform/values/identifiant.h"
#include "platform/values/valeur.h"

namespace
{

const QString forfaits = QStringLiteral("forfaits");
const QString addons = QStringLiteral("addons_forfait");
const QString boutiques = QStringLiteral("boutiques");
// Where a shop holds a plan: its current one, or the one waiting to take over.
const QStringList champsForfaitDeBoutique = {QStringLiteral("forfait_id"),
                                             QStringLiteral("forfait_suivant.forfait_id")};

// No description is stored as an explicit null, so clearing it in an edit overwrites the former
// text instead of leaving it in place.
Valeur description(const std::optional<QString>& d)
{
    return d ? Valeur(*d) : Valeur();
}

// Leaves out ciblage and the audit fields, because creation and edit treat an absent targeting
// differently; each caller adds them afterwards.
Carte champsForfait(const SaisieForfait& s)
{
    Carte c{{QStringLiteral("nom"), s.nom},
            {QStringLiteral("description"), description(s.description)},
            {QStringLiteral("tarif_mensuel_enc"), s.tarifMensuelEnc.versValeur()},
            {QStringLiteral("statut"), s.statut},
            {QStringLiteral("duree_jours"), s.dureeJours.versValeur()},
            {QStringLiteral("est_freemium"), s.estFreemium}};
    return c;
}

// An add-on has no targeting, so its map is complete here, audit fields included, and serves
// creation and edit alike.
Carte champsAddon(const SaisieAddon& s)
{
    Carte c{{QStringLiteral("nom"), s.nom},
            {QStringLiteral("description"), description(s.description)},
            {QStringLiteral("tarif_mensuel_enc"), s.tarifMensuelEnc.versValeur()},
            {QStringLiteral("statut"), s.statut},
            {QStringLiteral("duree_jours"), s.dureeJours.versValeur()},
            {QStringLiteral("est_bienvenue"), s.estBienvenue}};
    ajouterChampsAudit(c, s.auteurId);
    return c;
}

// A freemium plan is stored without targeting even when the form still holds one; an empty
// targeting is not stored either.
bool ciblageEcrit(const SaisieForfait& s)
{
    return !s.estFreemium && !s.ciblage.estVide();
}

} // namespace

// The prefix belongs to the displayed text only; message() stays the bare sentence given to the
// constructor.
QString ErreurCatalogue::texte() const
{
    return QStringLiteral("Exception: ") + message();
}

ForfaitRepository::ForfaitRepository(BaseDocuments& documents, FonctionsCloud& fonctions)
    : m_documents(documents)
    , m_fonctions(fonctions)
{
}

Flux<QList<AppForfait>> ForfaitRepository::ecouterForfaits() const
{
    return ecouterCollection<AppForfait>(m_documents, forfaits, &AppForfait::depuisFirestore);
}

Flux<QList<AppAddonForfait>> ForfaitRepository::ecouterAddons() const
{
    return ecouterCollection<AppAddonForfait>(m_documents, addons, &AppAddonForfait::depuisFirestore);
}

QCoro::Task<QString> ForfaitRepository::creerForfait(SaisieForfait saisie)
{
    // Everything is gathered in this batch and sent by valider(). If an earlier step throws,
    // neither the deactivations nor the new plan are written.
    LotEcritures lot = m_documents.lot();
    // The new plan has no stored document yet, so there is nothing to exclude.
    if (saisie.estFreemium)
        co_await _desactiverAncienFreemium(&lot, std::nullopt);
    Carte champs = champsForfait(saisie);
    // On a new document, leaving the key out is enough to have no targeting.
    if (ciblageEcrit(saisie))
        champs.inserer(QStringLiteral("ciblage"), saisie.ciblage.versFirestore());
    ajouterChampsAudit(champs, saisie.auteurId);
    // The id is generated here and not by the database, so it can name the document inside the
    // batch and be returned once the commit succeeds.
    const QString id = genererIdDocument();
    lot.definir(m_documents.document(forfaits + QLatin1Char('/') + id), std::move(champs));
    co_await lot.valider();
    co_return id;
}

QCoro::Task<> ForfaitRepository::modifierForfait(QString forfaitId, SaisieForfait saisie)
{
    LotEcritures lot = m_documents.lot();
    // The plan being edited is excluded, so the batch does not also set it to "inactif"; its
    // statut comes from the form alone.
    if (saisie.estFreemium)
        co_await _desactiverAncienFreemium(&lot, forfaitId);
    Carte champs = champsForfait(saisie);
    // An update keeps the fields it does not mention, so an absent targeting must be removed
    // explicitly. When a targeted plan becomes freemium, ciblageEcrit is false and the deletion
    // sentinel erases the old ciblage, which would otherwise remain.
    champs.inserer(QStringLiteral("ciblage"), ciblageEcrit(saisie) ? Valeur(saisie.ciblage.versFirestore())
                                                                   : Valeur(Sentinelle::suppression()));
    ajouterChampsAudit(champs, saisie.auteurId);
    // An update, unlike the definir used at creation, leaves the plan's other stored fields as
    // they are.
    lot.mettreAJour(m_documents.document(forfaits + QLatin1Char('/') + forfaitId), std::move(champs));
    co_await lot.valider();
}

QCoro::Task<> ForfaitRepository::supprimerForfait(QString forfaitId)
{
    // The check covers the current plan and the waiting one. The exception leaves before the
    // delete is requested, so a refused plan stays untouched.
    const bool assigne = co_await estAssigneAUneBoutique(forfaitId);
    if (assigne)
        throw ErreurCatalogue(
            QStringLiteral("Ce forfait est assigné à au moins une boutique et ne peut pas être supprimé."));
    co_await m_documents.supprimer(m_documents.document(forfaits + QLatin1Char('/') + forfaitId));
}

QCoro::Task<bool> ForfaitRepository::estAssigneAUneBoutique(QString forfaitId)
{
    // One query per field, since a shop may hold the plan in either place. The dotted name reaches
    // forfait_id inside the forfait_suivant map. The second query is skipped when the first finds
    // a shop.
    for (const QString& champ : champsForfaitDeBoutique) {
        const RequeteCloud requete = RequeteCloud(m_documents.collection(boutiques))
                                         .filtrer(champ, OperateurFiltre::Egal, Valeur(forfaitId))
                                         .limiter(1);
        const InstantaneRequete resultat = co_await m_documents.lire(requete);
        if (!resultat.documents.empty())
            co_return true;
    }
    co_return false;
}

QCoro::Task<QString> ForfaitRepository::creerAddon(SaisieAddon saisie)
{
    LotEcritures lot = m_documents.lot();
    // Same rule as the freemium plan: the active welcome add-ons are switched off in the batch
    // that creates the new one.
    if (saisie.estBienvenue)
        co_await _desactiverAncienBienvenue(&lot, std::nullopt);
    const QString id = genererIdDocument();
    lot.definir(m_documents.document(addons + QLatin1Char('/') + id), champsAddon(saisie));
    co_await lot.valider();
    co_return id;
}

QCoro::Task<> ForfaitRepository::modifierAddon(QString addonId, SaisieAddon saisie)
{
    LotEcritures lot = m_documents.lot();
    // Excluding the edited add-on keeps its own statut under the control of the form.
    if (saisie.estBienvenue)
        co_await _desactiverAncienBienvenue(&lot, addonId);
    lot.mettreAJour(m_documents.document(addons + QLatin1Char('/') + addonId), champsAddon(saisie));
    co_await lot.valider();
}

QCoro::Task<> ForfaitRepository::supprimerAddon(QString addonId)
{
    // This check reads the entire shops collection, so its cost grows with the number of shops,
    // unlike the one made for a plan.
    const bool utilise = co_await addonEstUtiliseParUneBoutique(addonId);
    if (utilise)
        throw ErreurCatalogue(
            QStringLiteral("Cet add-on est utilisé par au moins une boutique et ne peut pas être supprimé."));
    co_await m_documents.supprimer(m_documents.document(addons + QLatin1Char('/') + addonId));
}

QCoro::Task<bool> ForfaitRepository::addonEstUtiliseParUneBoutique(QString addonId)
{
    // The elements of addons_actifs are maps that carry dates beside addon_id. An array filter
    // matches whole elements, which an id alone cannot describe, so the shops are read and
    // searched here.
    const InstantaneRequete resultat =
        co_await m_documents.lire(RequeteCloud(m_documents.collection(boutiques)));
    const Valeur cherche(addonId);
    for (const InstantaneDocument& boutique : resultat.documents) {
        const Valeur& actifs = boutique.donnees().valeur(QStringLiteral("addons_actifs"));
        // A shop without the list, or with another type in its place, uses no add-on and is passed
        // over.
        if (!actifs.estListe())
            continue;
        // Elements that are not maps are skipped, and the first matching addon_id ends the search.
        // Dates are not looked at: an add-on whose end has passed still counts as used while it is
        // in the list.
        for (const Valeur& element : actifs.liste())
            if (element.estCarte() && element.carte().valeur(QStringLiteral("addon_id")) == cherche)
                co_return true;
    }
    co_return false;
}

QCoro::Task<> ForfaitRepository::_desactiverAncienFreemium(LotEcritures* lot,
                                                           std::optional<QString> exclureId)
{
    co_await desactiverAutres(lot, forfaits, QStringLiteral("est_freemium"), std::move(exclureId));
}

QCoro::Task<> ForfaitRepository::_desactiverAncienBienvenue(LotEcritures* lot,
                                                            std::optional<QString> exclureId)
{
    co_await desactiverAutres(lot, addons, QStringLiteral("est_bienvenue"), std::move(exclureId));
}

// Only adds updates to the batch: the caller owns lot, must keep it alive until this task ends,
// and must then commit it. The read happens at once, outside the batch.
QCoro::Task<> ForfaitRepository::desactiverAutres(LotEcritures* lot,
                                                  QString collection,
                                                  QString champ,
                                                  std::optional<QString> exclureId)
{
    // Entries that are already inactive are filtered out, so they get no needless write. Every
    // active one returned is handled, not just the first.
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(collection))
            .filtrer(champ, OperateurFiltre::Egal, Valeur(true))
            .filtrer(QStringLiteral("statut"), OperateurFiltre::Egal, Valeur(QStringLiteral("actif")));
    const InstantaneRequete resultat = co_await m_documents.lire(requete);
    for (const InstantaneDocument& d : resultat.documents) {
        // If A and B are both active and flagged and exclureId is B, only A receives an update.
        // Without exclureId, both do.
        if (exclureId && d.id() == *exclureId)
            continue;
        // Only statut changes; the flag stays true on the entry switched off, which is why the
        // query tests both fields.
        lot->mettreAJour(d.reference(), Carte{{QStringLiteral("statut"), "inactif"}});
    }
}

QCoro::Task<> ForfaitRepository::choisirForfaitBoutique(QString boutiqueId, QString forfaitId)
{
    // A fresh operation id is drawn for each call, so calling again after a failure is a new
    // operation and not a repeat of the first.
    const Valeur donnees(
        Carte{{QStringLiteral("boutiqueId"), boutiqueId}, {QStringLiteral("forfaitId"), forfaitId}});
    co_await m_fonctions.appeler(QStringLiteral("choisirForfaitBoutique"), donnees, uuidV4());
}

QCoro::Task<> ForfaitRepository::choisirAddonBoutique(QString addonId, QString boutiqueId)
{
    const Valeur donnees(
        Carte{{QStringLiteral("boutiqueId"), boutiqueId}, {QStringLiteral("addonId"), addonId}});
    co_await m_fonctions.appeler(QStringLiteral("choisirAddonBoutique"), donnees, uuidV4());
}

QCoro::Task<> ForfaitRepository::renouvelerMaintenant(QString boutiqueId)
{
    // Only the shop is named in the request; neither a plan nor a price is sent from here.
    const Valeur donnees(Carte{{QStringLiteral("boutiqueId"), boutiqueId}});
    co_await m_fonctions.appeler(QStringLiteral("renouvelerForfaitManuel"), donnees, uuidV4());
}

QCoro::Task<QList<BoutiqueAssignable>> ForfaitRepository::lireBoutiquesAssignables()
{
    const RequeteCloud requete(m_documents.collection(boutiques));
    const InstantaneRequete lues = co_await m_documents.lire(requete);
    const QString tiret = QStringLiteral(" — ");
    QList<BoutiqueAssignable> liste;
    for (const InstantaneDocument& d : lues.documents) {
        const Valeur nom = d.donnees().valeur(QStringLiteral("nom_enc"));
        const Valeur secteur = d.donnees().valeur(QStringLiteral("secteur"));
        // A shop "Kiosque" in the sector "Textile" with the id b12 reads "Kiosque — Textile —
        // b12". Without a text name and sector it reads "b12 — b12". The id at the end tells apart
        // shops with the same name.
        QString libelle = nom.estTexte() ? nom.versTexte() : d.id();
        if (secteur.estTexte() && !secteur.versTexte().isEmpty())
            libelle += tiret + secteur.versTexte();
        // The targeting data is built from the document already in hand, so no second read per
        // shop is needed.
        liste.append(
            {d.id(), libelle + tiret + d.id(), BoutiqueCiblable::depuisDonnees(d.id(), &d.donnees())});
    }
    co_return liste;
}

QCoro::Task<CiblesRecharge> ForfaitRepository::lireCiblesRecharge()
{
    // Both collections are read in full, one after the other. If either read fails the exception
    // leaves the method, so a partial list is never returned.
    const RequeteCloud requeteBoutiques(m_documents.collection(boutiques));
    const InstantaneRequete lesBoutiques = co_await m_documents.lire(requeteBoutiques);
    const RequeteCloud requeteActeurs(m_documents.collection(QStringLiteral("reseau")));
    const InstantaneRequete lesActeurs = co_await m_documents.lire(requeteActeurs);
    const QString tiret = QStringLiteral(" — ");
    CiblesRecharge cibles;
    for (const InstantaneDocument& d : lesBoutiques.documents) {
        const Valeur nom = d.donnees().valeur(QStringLiteral("nom_enc"));
        cibles.boutiques.append({d.id(), (nom.estTexte() ? nom.versTexte() : d.id()) + tiret + d.id()});
    }
    for (const InstantaneDocument& d : lesActeurs.documents) {
        const Valeur nom = d.donnees().valeur(QStringLiteral("nom"));
        const QString type = d.donnees().valeur(QStringLiteral("type")).versTexte();
        // The type stands between the name and the id: "Relais Nord (dealer) — r7". The name falls
        // back to the id when it is not text.
        cibles.acteurs.append({d.id(), (nom.estTexte() ? nom.versTexte() : d.id()) + QStringLiteral(" (") +
                                           type + QStringLiteral(")") + tiret + d.id()});
    }
    co_return cibles;
}

QCoro::Task<> ForfaitRepository::crediterCompteTalvo(QString cibleId,
                                                     std::optional<QString> cleIdempotence,
                                                     Nombre montant,
                                                     std::optional<QString> notes,
                                                     QString typeCible)
{
    Carte arguments{{QStringLiteral("cibleId"), cibleId},
                    {QStringLiteral("typeCible"), typeCible},
                    {QStringLiteral("montant"), montant.versValeur()},
                    {QStringLiteral("notes"), notes ? Valeur(*notes) : Valeur()}};
    // The key is added to the arguments only when the caller gives one, whereas notes is sent as
    // null when absent.
    if (cleIdempotence)
        arguments.inserer(QStringLiteral("cleIdempotence"), *cleIdempotence);
    // With a key, the operation id equals it, so a retry with the same key keeps the same
    // identity. Without one, each call gets a new id, and a retry cannot be matched to the first
    // attempt by it.
    const QString idOperation = cleIdempotence.value_or(uuidV4());
    co_await m_fonctions.appeler(QStringLiteral("crediterCompteTalvo"), Valeur(std::move(arguments)),
                                 idOperation);
}

// Common exit of the direct shop writes below, so each of them carries the author's audit fields.
// Being an update, it changes the given fields and leaves the rest of the shop alone.
QCoro::Task<> ForfaitRepository::mettreAJourBoutique(QString boutiqueId, QString auteurUid, Carte champs)
{
    ajouterChampsAudit(champs, auteurUid);
    co_await m_documents.mettreAJour(m_documents.document(QStringLiteral("boutiques/") + boutiqueId),
                                     std::move(champs));
}

QCoro::Task<> ForfaitRepository::definirRenouvellementAuto(bool valeur, QString auteurUid, QString boutiqueId)
{
    Carte champs{{QStringLiteral("renouvellement_auto"), valeur}};
    co_await mettreAJourBoutique(std::move(boutiqueId), std::move(auteurUid), std::move(champs));
}

QCoro::Task<> ForfaitRepository::ajouterAddonABoutique(
    QString addonId, QString auteurUid, QString boutiqueId, Horodatage debut, std::optional<Horodatage> fin)
{
    // The array union adds the element on the server without rewriting the list, so add-ons added
    // meanwhile from elsewhere are kept. It skips only an identical element: the same add-on with
    // another start date becomes a second entry.
    const AppAddonActif element{std::move(addonId), debut, fin};
    Carte champs{{QStringLiteral("addons_actifs"),
                  Valeur(Sentinelle::unionTableau(Liste{Valeur(element.versFirestore())}))}};
    co_await mettreAJourBoutique(std::move(boutiqueId), std::move(auteurUid), std::move(champs));
}

QCoro::Task<> ForfaitRepository::retirerAddonDeBoutique(QString auteurUid, QString boutiqueId, Carte element)
{
    // The array removal compares whole elements, so element must be the stored map with its dates.
    // A map holding just the addon_id would match nothing and leave the list unchanged.
    Carte champs{{QStringLiteral("addons_actifs"),
                  Valeur(Sentinelle::retraitTableau(Liste{Valeur(std::move(element))}))}};
    co_await mettreAJourBoutique(std::move(boutiqueId), std::move(auteurUid), std::move(champs));
}

Flux<std::optional<AppForfaitBoutique>>
ForfaitRepository::ecouterForfaitBoutique(const QString& boutiqueId) const
{
    return convertirFlux(m_documents.ecouter(m_documents.document(QStringLiteral("boutiques/") + boutiqueId)),
                         [](const InstantaneDocument& d) {
                             // A missing shop gives an empty value, which the listener can tell
                             // apart from a shop that exists without a plan.
                             if (!d.existe())
                                 return std::optional<AppForfaitBoutique>();
                             return std::optional(AppForfaitBoutique::depuisFirestore(d.donnees()));
                         });
}

Flux<Nombre> ForfaitRepository::ecouterWalletBoutique(const QString& boutiqueId) const
{
    return convertirFlux(m_documents.ecouter(m_documents.document(QStringLiteral("boutiques/") + boutiqueId)),
                         [](const InstantaneDocument& d) {
                             // Without the document the balance is 0, the same default that is
                             // handed to the field reading below.
                             if (!d.existe())
                                 return Nombre(0);
                             return lireNombre(d.donnees(), QStringLiteral("wallet_enc"), Nombre(0),
                                               QStringLiteral("Boutique"));
                         });
}

Flux<QList<AppMouvementCreditTalvo>>
ForfaitRepository::ecouterMouvementsCreditsTalvo(const QString& boutiqueId) const
{
    // Newest first and cut at 50, so older movements drop out of the stream as new ones arrive.
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(QStringLiteral("boutiques/") + boutiqueId +
                                            QStringLiteral("/mouvements_credits_talvo")))
            .trierPar(QStringLiteral("date"), true)
            .limiter(50);
    return ecouterRequete<AppMouvementCreditTalvo>(m_documents, requete,
                                                   &AppMouvementCreditTalvo::depuisFirestore);
}

Flux<QList<AppMouvementWalletBoutique>>
ForfaitRepository::ecouterMouvementsWalletBoutique(const QString& boutiqueId) const
{
    // No limit is set here: the stream carries every dated movement of the wallet and grows with
    // its history.
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(QStringLiteral("boutiques/") + boutiqueId +
                                            QStringLiteral("/mouvements_wallet")))
            .trierPar(QStringLiteral("date"), true);
    return ecouterRequete<AppMouvementWalletBoutique>(m_documents, requete,
                                                      &AppMouvementWalletBoutique::depuisFirestore);
}

QCoro::Task<ResultatConversion> ForfaitRepository::convertirWalletBoutiqueEnCreditTalvo(QString boutiqueId,
                                                                                        Nombre montant)
{
    // The call is shared with the network repository; passing the shop id makes it concern this
    // shop's wallet.
    co_return co_await appelerConversionWallet(m_fonctions, montant, std::move(boutiqueId));
}

QCoro::Task<QString> ForfaitRepository::demanderRetraitBoutique(QString boutiqueId, Nombre montant)
{
    // The text returned comes unchanged from the shared withdrawal request, and its exceptions
    // pass through as they are.
    co_return co_await appelerDemandeRetrait(m_fonctions, montant, std::move(boutiqueId));
}
